/*
 * Turns a support message into one GET to the feedback service and keeps retrying it until the
 * service accepts it. Outbox writes each message to its own file before any try, as five
 * percent-encoded lines, and Pending reads them back oldest first. FeedbackSender tries on its own
 * thread every five seconds, first through the settings proxy and then directly. FeedbackSenders
 * gives each new or leftover message a sender. On success it deletes the message's file and shows
 * the notice on the UI thread.
 */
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

// This is the wait between failed tries; a stop request cuts it short.
constexpr auto kRetryPeriod = std::chrono::milliseconds(5000);
// The body's parts are joined by CR, which percent-encoding sends as %0D.
constexpr char kBodySeparator = '\r';

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Only a '%' followed by two hex digits is decoded; anything else is copied as it is. For example,
// "a%2Fb" becomes "a/b" and "%G1" stays "%G1".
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
  // A value without a colon, such as "proxyhost", means a direct connection. The proxy fields were
  // already cleared before this call, so they stay empty.
  if (parts.size() < 2) return true;
  const std::string user = settings.ReadString("Proxy", "User", "");
  // Without a user no credentials go to the proxy: its password is not needed.
  const SecretLookup password = user.empty() ? SecretLookup::Absent() : secrets.Lookup(kProxyPasswordSecret);
  // An unreadable password skips the proxy for this try only; the caller still tries the direct
  // connection.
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

// A 200 answer with an empty body counts as a failure, so the message is tried again.
bool Taken(HttpClient& http, const std::string& url) {
  return http.HTTPMethod("GET", url) && !http.Document.empty() && http.ResultCode == 200;
}

// A hex clock count plus a random number, so two messages saved in the same clock tick still get
// different names.
std::string NewName() {
  std::random_device random;
  std::ostringstream name;
  name << std::hex << std::chrono::system_clock::now().time_since_epoch().count() << '-' << random();
  return name.str();
}

}  // namespace

// "a b" becomes "a%20b"; every non-ASCII byte is encoded on its own.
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
  // The same client is reused on every retry, so the last response and any proxy set by the
  // previous try are cleared first.
  http.Clear();
  UseNoProxy(http);
  // The proxy is tried first; on any failure there, the same message goes once more directly.
  if (UseSettingsProxy(http, secrets) && Taken(http, url)) return true;
  http.Clear();
  UseNoProxy(http);
  return Taken(http, url);
}

Outbox::Outbox(std::string folder) : folder_(std::move(folder)) {
  std::error_code error;
  error = MakePrivateFolder(folder_);
  // Permissions are set only after the folder was made; any error throws, and the set of senders
  // is then never built.
  if (!error) fs::permissions(folder_, fs::perms::owner_all, error);
  if (error) throw Error("zorvat: the outbox " + folder_ + " could not be made: " + error.message());
}

std::string Outbox::Add(const Offer& offer) {
  std::string stored;
  // The field order here must match the order Pending reads them back. Encoding turns the body's
  // CR LF into %0D%0A, so each field stays on one line.
  for (const std::string* field : {&offer.Name, &offer.Email, &offer.Tel, &offer.Subject, &offer.Body}) {
    stored += PercentEncode(*field) + "\n";
  }
  const std::string name = NewName() + ".offer";
  const std::error_code error = WriteFileAtomically(folder_ + "/" + name, stored,
                                                    fs::perms::owner_read | fs::perms::owner_write, ExistingFile::Keep);
  if (error) throw Error("zorvat: the message could not be kept in " + folder_ + ": " + error.message());
  return name;
}

void Outbox::Remove(const std::string& name) {
  std::error_code ignored;
  fs::remove(folder_ + "/" + name, ignored);
}

std::vector<std::pair<std::string, Offer>> Outbox::Pending() const {
  std::vector<std::pair<fs::file_time_type, std::pair<std::string, Offer>>> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder_, error)) {
    const std::string name = entry.path().filename().string();
    // Hidden files and files that don't end in ".offer" are skipped.
    if (name.front() == '.' || entry.path().extension() != ".offer") continue;
    std::ifstream file(entry.path());
    std::string fields[5];
    for (std::string& field : fields) std::getline(file, field);
    // A file with fewer than five lines is skipped and left where it is.
    if (!file) continue;
    Offer offer{PercentDecode(fields[0]), PercentDecode(fields[1]), PercentDecode(fields[2]), PercentDecode(fields[3]),
                PercentDecode(fields[4])};
    found.push_back({entry.last_write_time(error), {name, std::move(offer)}});
  }
  // The oldest write time comes first.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<std::string, Offer>> pending;
  for (auto& [time, message] : found) pending.push_back(std::move(message));
  return pending;
}

std::string DefaultOutboxFolder() { return GetAppDataDir() + "/" + GetAppTitle() + ".outbox"; }

FeedbackSender::FeedbackSender(Offer offer, SecretStore& secrets, std::function<void()> onSubmitted)
    : offer_(std::move(offer)), secrets_(secrets), onSubmitted_(std::move(onSubmitted)), stop_(StopSignal::Make()) {}

FeedbackSender::~FeedbackSender() {
  Terminate();
  if (thread_.joinable()) thread_.join();
}

void FeedbackSender::Start() {
  thread_ = std::thread([this] { Execute(); });
}

void FeedbackSender::Terminate() {
  // Both steps are needed: the stop signal ends the wait between tries, and Abort ends a request
  // already under way.
  stop_->Request();
  http_.Abort();
}

void FeedbackSender::Execute() {
  try {
    while (!stop_->Requested()) {
      if (SubmitOffer(offer_, secrets_, http_)) {
        if (onSubmitted_) onSubmitted_();
        break;
      }
      // WaitFor returns true when a stop arrives during the wait.
      if (stop_->WaitFor(kRetryPeriod)) break;
    }
  } catch (...) {
    // A sender that fails ends quietly; its message stays in the outbox for the next start.
  }
  // This is set however the loop ended, even after a throw, so StartSender can prune the sender.
  finished_ = true;
}

FeedbackSenders::FeedbackSenders(MainThread& ui, SecretStore& secrets, std::string outboxFolder,
                                 std::function<void()> showOfferSent)
    : ui_(ui),
      secrets_(secrets),
      outbox_(std::move(outboxFolder)),
      showOfferSent_(std::move(showOfferSent)),
      stop_(StopSignal::Make()) {}

FeedbackSenders::~FeedbackSenders() {
  // The stop is requested before the senders are destroyed. Each sender's destructor then
  // terminates and joins its thread.
  stop_->Request();
  const std::lock_guard lock(mutex_);
  senders_.clear();
}

// The message is written to disk before its sender exists; if Add throws, no sender starts.
void FeedbackSenders::Send(const Offer& offer) { StartSender(outbox_.Add(offer), offer); }

void FeedbackSenders::ResumeOutbox() {
  for (const auto& [name, offer] : outbox_.Pending()) StartSender(name, offer);
}

void FeedbackSenders::StartSender(const std::string& name, const Offer& offer) {
  // This runs on the sender's thread. It deletes the file first, then passes the UI notice through
  // this set's stop signal.
  auto sender = std::make_unique<FeedbackSender>(offer, secrets_, [this, name] {
    outbox_.Remove(name);
    stop_->Invoke(ui_, [this] {
      if (showOfferSent_) showOfferSent_();
    });
  });
  const std::lock_guard lock(mutex_);
  // Finished senders are only removed here; destroying one joins a thread that has already ended.
  senders_.remove_if([](const std::unique_ptr<FeedbackSender>& done) { return done->Finished(); });
  senders_.push_back(std::move(sender));
  senders_.back()->Start();
}

}  // namespace zorvat
