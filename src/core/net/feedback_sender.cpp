#include "core/net/feedback_sender.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/error.h"
#include "core/net/stop_signal.h"
#include "core/settings/ini_file.h"
#include "core/settings/paths.h"
#include "core/settings/program_ini.h"
#include "core/system/program_launch.h"
#include "platform/files.h"
#include "platform/main_thread.h"
#include "platform/secret_store.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;

constexpr auto kRetryPeriod = std::chrono::milliseconds(5000);
constexpr char kBodySeparator = '\r';

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The proxy of the settings file's "Proxy" section: "host:port" (further parts ignored);
// anything else is a direct connection. False when the proxy's password cannot be read: the
// proxy is then not tried, since an empty password is a wrong one.
bool UseSettingsProxy(HttpClient& http, SecretStore& secrets) {
  const IniFile settings(GetSettingsFileName());
  const std::vector<std::string> parts = SplitText(settings.ReadString("Proxy", "Server", ""), ":");
  if (parts.size() < 2) return true;
  const std::string user = settings.ReadString("Proxy", "User", "");
  // Without a user no credentials go to the proxy: its password is not needed.
  const SecretLookup password = user.empty() ? SecretLookup::Absent() : secrets.Lookup(kProxyPasswordSecret);
  if (password.IsUnreadable()) return false;
  http.ProxyHost = parts[0];
  http.ProxyPort = parts[1];
  http.ProxyUser = user;
  http.ProxyPass = password.Secret();
  return true;
}

void UseNoProxy(HttpClient& http) {
  http.ProxyHost.clear();
  http.ProxyPort.clear();
  http.ProxyUser.clear();
  http.ProxyPass.clear();
}

bool Taken(HttpClient& http, const std::string& url) {
  return http.HTTPMethod("GET", url) && !http.Document.empty() && http.ResultCode == 200;
}

std::string NewName() {
  std::random_device random;
  std::ostringstream name;
  name << std::hex << std::chrono::system_clock::now().time_since_epoch().count() << '-' << random();
  return name.str();
}

}  // namespace

std::string PercentEncode(std::string_view text) {
  return PercentEscape(text, [](unsigned char byte) { return !Unreserved(byte); });
}

std::string OfferUrl(const Offer& offer, const std::string& host, const std::string& recipient) {
  const std::string body = "عنوان: " + offer.Subject + kBodySeparator + "تلفن: " + offer.Tel + kBodySeparator +
                           "نام: " + offer.Name + kBodySeparator + offer.Body;
  return "http://" + host + "/cgi-bin/offer.py?from=" + PercentEncode(offer.Email) + ";to=" + PercentEncode(recipient) +
         ";subject=" + PercentEncode("Offer for " + GetAppTitle()) + ";body=" + PercentEncode(body);
}

bool SubmitOffer(const Offer& offer, SecretStore& secrets, HttpClient& http) {
  const std::string host = ReadProgramIni("Server", "Offer", "");
  // Without a service the message waits in the outbox.
  if (host.empty()) return false;
  const std::string url = OfferUrl(offer, host, ReadProgramIni("Server", "OfferTo", ""));
  http.KeepAlive = true;
  http.KeepAliveTimeout = 10;
  http.Clear();
  UseNoProxy(http);
  if (UseSettingsProxy(http, secrets) && Taken(http, url)) return true;
  http.Clear();
  UseNoProxy(http);
  return Taken(http, url);
}

Outbox::Outbox(std::string folder) : FFolder(std::move(folder)) {
  std::error_code error;
  error = MakePrivateFolder(FFolder);
  if (!error) fs::permissions(FFolder, fs::perms::owner_all, error);
  if (error) throw Error("zorvat: the outbox " + FFolder + " could not be made: " + error.message());
}

std::string Outbox::Add(const Offer& offer) {
  std::string stored;
  for (const std::string* field : {&offer.Name, &offer.Email, &offer.Tel, &offer.Subject, &offer.Body}) {
    stored += PercentEncode(*field) + "\n";
  }
  const std::string name = NewName() + ".offer";
  const std::error_code error =
      WriteFileAtomically(FFolder + "/" + name, stored, fs::perms::owner_read | fs::perms::owner_write, ExistingFile::Keep);
  if (error) throw Error("zorvat: the message could not be kept in " + FFolder + ": " + error.message());
  return name;
}

void Outbox::Remove(const std::string& name) {
  std::error_code ignored;
  fs::remove(FFolder + "/" + name, ignored);
}

std::vector<std::pair<std::string, Offer>> Outbox::Pending() const {
  std::vector<std::pair<fs::file_time_type, std::pair<std::string, Offer>>> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(FFolder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.' || entry.path().extension() != ".offer") continue;
    std::ifstream file(entry.path());
    std::string fields[5];
    for (std::string& field : fields) std::getline(file, field);
    if (!file) continue;
    Offer offer{PercentDecode(fields[0]), PercentDecode(fields[1]), PercentDecode(fields[2]), PercentDecode(fields[3]),
                PercentDecode(fields[4])};
    found.push_back({entry.last_write_time(error), {name, std::move(offer)}});
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<std::string, Offer>> pending;
  for (auto& [time, message] : found) pending.push_back(std::move(message));
  return pending;
}

std::string DefaultOutboxFolder() { return GetAppDataDir() + "/" + GetAppTitle() + ".outbox"; }

FeedbackSender::FeedbackSender(Offer offer, SecretStore& secrets, std::function<void()> onSubmitted)
    : FOffer(std::move(offer)), FSecrets(secrets), FOnSubmitted(std::move(onSubmitted)), FStop(StopSignal::Make()) {}

FeedbackSender::~FeedbackSender() {
  Terminate();
  if (FThread.joinable()) FThread.join();
}

void FeedbackSender::Start() { FThread = std::thread([this] { Execute(); }); }

void FeedbackSender::Terminate() {
  FStop->Request();
  FHTTP.Abort();
}

void FeedbackSender::Execute() {
  try {
    while (!FStop->Requested()) {
      if (SubmitOffer(FOffer, FSecrets, FHTTP)) {
        if (FOnSubmitted) FOnSubmitted();
        break;
      }
      if (FStop->WaitFor(kRetryPeriod)) break;
    }
  } catch (...) {
    // A sender that fails ends quietly; its message stays in the outbox for the next start.
  }
  FFinished = true;
}

FeedbackSenders::FeedbackSenders(MainThread& ui, SecretStore& secrets, std::string outboxFolder,
                           std::function<void()> showOfferSent)
    : FUI(ui),
      FSecrets(secrets),
      FOutbox(std::move(outboxFolder)),
      FShowOfferSent(std::move(showOfferSent)),
      FStop(StopSignal::Make()) {}

FeedbackSenders::~FeedbackSenders() {
  FStop->Request();
  const std::lock_guard lock(FMutex);
  FSenders.clear();
}

void FeedbackSenders::Send(const Offer& offer) { StartSender(FOutbox.Add(offer), offer); }

void FeedbackSenders::ResumeOutbox() {
  for (const auto& [name, offer] : FOutbox.Pending()) StartSender(name, offer);
}

void FeedbackSenders::StartSender(const std::string& name, const Offer& offer) {
  auto sender = std::make_unique<FeedbackSender>(offer, FSecrets, [this, name] {
    FOutbox.Remove(name);
    FStop->Invoke(FUI, [this] {
      if (FShowOfferSent) FShowOfferSent();
    });
  });
  const std::lock_guard lock(FMutex);
  FSenders.remove_if([](const std::unique_ptr<FeedbackSender>& done) { return done->Finished(); });
  FSenders.push_back(std::move(sender));
  FSenders.back()->Start();
}

}  // namespace zorvat
