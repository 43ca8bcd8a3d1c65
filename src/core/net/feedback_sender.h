#pragma once
// The support page's messages to the program's makers: each goes as the query of one GET to
// the feedback service, tried every five seconds until the service takes it. A message waits
// in the user's outbox until then, so neither an end of the program nor a missing network
// loses it. The service's host ("Server"/"Offer", host or host:port) and the address it
// forwards to ("Server"/"OfferTo") are settings of the program INI file.

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/net/http_client.h"
#include "platform/secret_store.h"

namespace zorvat {

class MainThread;
class StopSignal;

struct Offer {
  std::string Name;
  std::string Email;
  std::string Tel;
  std::string Subject;
  // Line breaks as CR LF.
  std::string Body;

  bool operator==(const Offer&) const = default;
};

// Every byte but the unreserved ones (letters, digits, '-', '.', '_', '~') as "%XX".
std::string PercentEncode(std::string_view text);
// "http://" + host + "/cgi-bin/offer.py?from=...;to=...;subject=Offer for <title>;body=...",
// each value percent-encoded; the body's parts joined by CR.
std::string OfferUrl(const Offer& offer, const std::string& host, const std::string& recipient);

// One try: through the proxy of the settings file when it names one, then direct. True when
// the service answered 200 with a body. `http` is the sender's client, so an end can abort it.
// A proxy password that cannot be read leaves the proxy out of the try.
bool SubmitOffer(const Offer& offer, SecretStore& secrets, HttpClient& http);

// The messages not yet taken: one file each in a folder only the user may read.
class Outbox {
 public:
  // The folder is made (owner only) when missing.
  explicit Outbox(std::string folder);
  // Keeps the message on disk before anyone tries to send it; its name in the outbox.
  std::string Add(const Offer& offer);
  void Remove(const std::string& name);
  // The messages waiting, oldest first.
  std::vector<std::pair<std::string, Offer>> Pending() const;

 private:
  std::string folder_;
};

// The outbox of the user running the program, in the configuration folder.
std::string DefaultOutboxFolder();

// FeedbackSender: one message's sender, on a thread of its own.
class FeedbackSender {
 public:
  FeedbackSender(Offer offer, SecretStore& secrets, std::function<void()> onSubmitted);
  ~FeedbackSender();
  FeedbackSender(const FeedbackSender&) = delete;
  FeedbackSender& operator=(const FeedbackSender&) = delete;

  void Start();
  // From any thread: the sleep and the request under way end at once.
  void Terminate();
  bool Finished() const { return finished_; }

 private:
  void Execute();

  const Offer offer_;
  // The proxy's password is asked for once, at the first try that needs it.
  SecretsReadOnce secrets_;
  std::function<void()> onSubmitted_;
  std::shared_ptr<StopSignal> stop_;
  HttpClient http_;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

// Every sender of the run: a confirmed message goes to the outbox and gets a sender; at start
// the messages an earlier run left get theirs. Each sender's success removes its message and
// calls ShowOfferSent on the UI thread. Destroying it ends every sender at once; what they had
// not sent stays in the outbox.
class FeedbackSenders {
 public:
  FeedbackSenders(MainThread& ui, SecretStore& secrets, std::string outboxFolder, std::function<void()> showOfferSent);
  ~FeedbackSenders();

  void Send(const Offer& offer);
  void ResumeOutbox();

 private:
  void StartSender(const std::string& name, const Offer& offer);

  MainThread& ui_;
  SecretStore& secrets_;
  Outbox outbox_;
  std::function<void()> showOfferSent_;
  std::shared_ptr<StopSignal> stop_;
  std::mutex mutex_;
  std::list<std::unique_ptr<FeedbackSender>> senders_;
};

}  // namespace zorvat
