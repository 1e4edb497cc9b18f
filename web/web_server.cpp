// The server: the page's files over HTTP and, for each browser that opens
// the WebSocket at /door, one door whose COM1 is that WebSocket. One
// thread, one io_context; every read and write is asynchronous, and each
// direction of a caller's line has one transfer in flight at a time, so a
// browser that stops reading holds the door's output back until the door's
// own stall bound counts the caller as gone.
#include "web/web_server.h"

#include <sys/wait.h>

// Boost 1.74's awaitable.hpp uses std::exchange without <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "web/door_child.h"
#include "web/page_files.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Request = http::request<http::string_body>;

constexpr auto RequestTimeout = std::chrono::seconds(30);
// A browser answers pings by itself: one that has not for this long has
// gone without a close (its network dropped), and counts as a lost carrier.
constexpr auto CallerSilence = std::chrono::seconds(60);
constexpr auto StopGrace = std::chrono::seconds(10);

void Say(const std::string& line) {
  std::fprintf(stderr, "quorixtg-web: %s\n", line.c_str());
}

struct CallerSession;

struct Server {
  asio::io_context Io;
  WebOptions Options;
  std::string PageDir;
  tcp::acceptor Acceptor{Io};
  asio::signal_set Signals{Io, SIGCHLD, SIGTERM, SIGINT};
  asio::steady_timer StopTimer{Io};
  std::set<std::string> AllowedOrigins;
  bool SameOriginOnly = false;  // no list and no one address to name
  int Callers = 0;
  std::map<std::string, int> PerAddress;
  std::map<pid_t, std::string> NodeDirs;  // doors that have not ended yet
  std::set<std::weak_ptr<CallerSession>, std::owner_less<std::weak_ptr<CallerSession>>> Sessions;
  bool Stopping = false;
};

void StopWhenDoorsHaveEnded(Server& server) {
  if (server.Stopping && server.NodeDirs.empty()) server.Io.stop();
}

// One browser's caller: its WebSocket and its door's line.
struct CallerSession : std::enable_shared_from_this<CallerSession> {
  Server& S;
  websocket::stream<beast::tcp_stream> Ws;
  asio::local::stream_protocol::socket Door;
  std::string Address;
  bool Counted = false;
  beast::flat_buffer FromCaller;
  std::array<char, 4096> FromDoor{};
  bool DoorOpen = false;

  CallerSession(Server& server, beast::tcp_stream&& stream, std::string address)
      : S(server), Ws(std::move(stream)), Door(server.Io), Address(std::move(address)) {}

  ~CallerSession() {
    if (!Counted) return;
    --S.Callers;
    if (--S.PerAddress[Address] <= 0) S.PerAddress.erase(Address);
  }

  void Start(Request request) {
    std::string refusal;
    if (S.Stopping) {
      refusal = "QUORIX TRIVIA is closing. Try again later.";
    } else if (S.Callers >= S.Options.MaxCallers) {
      refusal = "QUORIX TRIVIA has all the callers it can take at once. Try again later.";
    } else if (S.PerAddress[Address] >= S.Options.MaxPerAddress) {
      refusal = "You already have " + std::to_string(S.Options.MaxPerAddress) +
                " games running from your address. Finish one first.";
    }
    if (S.PerAddress[Address] == 0) S.PerAddress.erase(Address);
    if (!refusal.empty()) {
      Say("refused a caller from " + Address + ": " + refusal);
      return Refuse(std::move(request), refusal);
    }
    DoorChild child;
    std::string error;
    if (!StartDoorChild(S.Options.NodesDir, S.Options.Door, S.Options.AskName, child, error)) {
      Say(error);
      return Refuse(std::move(request), "The game cannot start just now. Try again later.");
    }
    Counted = true;
    ++S.Callers;
    ++S.PerAddress[Address];
    S.NodeDirs[child.Pid] = child.NodeDir;
    Door.assign(asio::local::stream_protocol(), child.CallerFd);
    DoorOpen = true;
    Say("caller from " + Address + ": door " + std::to_string(child.Pid) + " in " + child.NodeDir);

    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = RequestTimeout;
    timeouts.idle_timeout = CallerSilence;
    timeouts.keep_alive_pings = true;
    Ws.set_option(timeouts);
    Ws.read_message_max(S.Options.MaxMessageBytes);
    Ws.binary(true);
    Ws.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->EndDoorLine();
      self->ReadCaller();
      self->ReadDoor();
    });
  }

  // One clear line, then the close: the caller's page shows both.
  void Refuse(Request request, const std::string& line) {
    auto text = std::make_shared<std::string>("\r\n" + line + "\r\n");
    Ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    Ws.async_accept(request, [self = shared_from_this(), text](beast::error_code ec) {
      if (ec) return;
      self->Ws.text(true);
      self->Ws.async_write(asio::buffer(*text), [self, text](beast::error_code ec2, size_t) {
        if (ec2) return;
        self->Ws.async_close(websocket::close_code::try_again_later, [self](beast::error_code) {});
      });
    });
  }

  void ReadCaller() {
    Ws.async_read(FromCaller, [self = shared_from_this()](beast::error_code ec, size_t) {
      // A close, a message past the bound, silence past the pings: the
      // caller is gone, which the door sees as its carrier lost.
      if (ec) return self->EndDoorLine();
      asio::async_write(self->Door, self->FromCaller.data(),
                        [self](beast::error_code ec2, size_t written) {
                          if (ec2) return;
                          self->FromCaller.consume(written);
                          self->ReadCaller();
                        });
    });
  }

  void ReadDoor() {
    Door.async_read_some(
        asio::buffer(FromDoor), [self = shared_from_this()](beast::error_code ec, size_t got) {
          // The door has put its line down (it ended, or hung up): so does
          // the WebSocket.
          if (ec) {
            self->EndDoorLine();
            if (self->Ws.is_open()) {
              self->Ws.async_close(
                  websocket::close_reason(websocket::close_code::normal, "The game has ended."),
                  [self](beast::error_code) {});
            }
            return;
          }
          self->Ws.async_write(asio::buffer(self->FromDoor.data(), got),
                               [self](beast::error_code ec2, size_t) {
                                 if (ec2) return self->EndDoorLine();
                                 self->ReadDoor();
                               });
        });
  }

  void EndDoorLine() {
    if (!DoorOpen) return;
    DoorOpen = false;
    beast::error_code ignored;
    Door.shutdown(asio::socket_base::shutdown_both, ignored);
    Door.close(ignored);
  }
};

bool OriginAllowed(const Server& server, const Request& request) {
  const auto origin = request.find(http::field::origin);
  if (origin == request.end()) return false;
  const std::string value(origin->value());
  if (server.SameOriginOnly) {
    const auto host = request.find(http::field::host);
    return host != request.end() && (value == "http://" + std::string(host->value()) ||
                                     value == "https://" + std::string(host->value()));
  }
  return server.AllowedOrigins.count(value) > 0;
}

std::string CallerAddress(const Server& server, const tcp::socket& socket, const Request& request) {
  beast::error_code ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  const std::string address = ec ? "unknown" : peer.address().to_string();
  if (!server.Options.BehindProxy || ec || !peer.address().is_loopback()) return address;
  const auto forwarded = request.find("X-Forwarded-For");
  if (forwarded == request.end()) return address;
  // The proxy appends the address it saw last; anything before it is the
  // caller's own word.
  std::string list(forwarded->value());
  const size_t comma = list.rfind(',');
  std::string last = comma == std::string::npos ? list : list.substr(comma + 1);
  last.erase(0, last.find_first_not_of(' '));
  last.erase(last.find_last_not_of(' ') + 1);
  return last.empty() ? address : last;
}

// A connection before it is a caller: HTTP requests for the page's files,
// or the one that upgrades to the door's WebSocket.
struct HttpSession : std::enable_shared_from_this<HttpSession> {
  Server& S;
  beast::tcp_stream Stream;
  beast::flat_buffer Buffer;
  std::optional<http::request_parser<http::string_body>> Parser;
  http::response<http::string_body> Response;

  HttpSession(Server& server, tcp::socket socket) : S(server), Stream(std::move(socket)) {}

  void Read() {
    Parser.emplace();
    Parser->header_limit(8192);
    Parser->body_limit(1024);
    Stream.expires_after(RequestTimeout);
    http::async_read(Stream, Buffer, *Parser,
                     [self = shared_from_this()](beast::error_code ec, size_t) {
                       if (ec) return self->Close();
                       self->Handle(self->Parser->release());
                     });
  }

  void Handle(Request request) {
    if (websocket::is_upgrade(request)) {
      if (request.target() != "/door")
        return Reply(request, http::status::not_found, "No such page.");
      if (!OriginAllowed(S, request)) {
        const auto origin = request.find(http::field::origin);
        Say("refused a WebSocket from origin " +
            (origin == request.end() ? std::string("(none)") : std::string(origin->value())));
        return Reply(request, http::status::forbidden, "This page's origin may not open the game.");
      }
      Stream.expires_never();
      const std::string address = CallerAddress(S, Stream.socket(), request);
      auto caller = std::make_shared<CallerSession>(S, std::move(Stream), address);
      S.Sessions.insert(caller);
      caller->Start(std::move(request));
      return;
    }
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
      return Reply(request, http::status::method_not_allowed, "Only GET is served here.");
    }
    // The page has no icon: a browser that asks for one gets nothing.
    if (request.target() == "/favicon.ico") return Reply(request, http::status::no_content, "");
    PageFile file;
    if (!FindPageFile(S.PageDir, std::string(request.target()), file)) {
      return Reply(request, http::status::not_found, "No such page.");
    }
    Reply(request, http::status::ok, std::move(file.Body), file.ContentType);
  }

  void Reply(const Request& request, http::status status, std::string body,
             const char* type = "text/plain; charset=utf-8") {
    Response = {};
    Response.version(request.version());
    Response.result(status);
    Response.set(http::field::server, "quorixtg-web");
    Response.set(http::field::content_type, type);
    Response.set(http::field::cache_control, "no-cache");
    Response.set("Content-Security-Policy", PageSecurityPolicy);
    Response.set("X-Content-Type-Options", "nosniff");
    Response.set("Referrer-Policy", "no-referrer");
    Response.set("Cross-Origin-Opener-Policy", "same-origin");
    Response.keep_alive(request.keep_alive() &&
                        (status == http::status::ok || status == http::status::no_content));
    const bool head = request.method() == http::verb::head;
    Response.body() = std::move(body);
    Response.prepare_payload();
    if (head) Response.body().clear();
    http::async_write(Stream, Response, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec || !self->Response.keep_alive()) return self->Close();
      self->Read();
    });
  }

  void Close() {
    beast::error_code ignored;
    Stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }
};

void Accept(Server& server) {
  server.Acceptor.async_accept([&server](beast::error_code ec, tcp::socket socket) {
    if (server.Stopping) return;
    if (!ec) {
      // Each screen goes out as the door writes it, as the door's own
      // telnet line sends it: without this, a small write waits on the
      // browser's delayed acknowledgement (some 40 ms a key).
      beast::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      std::make_shared<HttpSession>(server, std::move(socket))->Read();
    }
    Accept(server);
  });
}

void ReapDoors(Server& server) {
  int status = 0;
  pid_t pid;
  while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
    auto node = server.NodeDirs.find(pid);
    if (node == server.NodeDirs.end()) continue;
    RemoveNodeFolder(node->second);
    server.NodeDirs.erase(node);
    Say("door " + std::to_string(pid) + " ended with " +
        (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                           : "signal " + std::to_string(WTERMSIG(status))));
  }
}

void Stop(Server& server) {
  if (server.Stopping) return;
  server.Stopping = true;
  beast::error_code ignored;
  server.Acceptor.close(ignored);
  // Every caller's line goes down: each door sees its carrier lost and
  // ends as for any caller who leaves, writing its files as it does then.
  for (const auto& weak : server.Sessions) {
    if (auto session = weak.lock()) {
      session->EndDoorLine();
      session->Ws.next_layer().close();
    }
  }
  server.StopTimer.expires_after(StopGrace);
  server.StopTimer.async_wait([&server](beast::error_code) { server.Io.stop(); });
  StopWhenDoorsHaveEnded(server);
}

void WatchSignals(Server& server) {
  server.Signals.async_wait([&server](beast::error_code ec, int signal) {
    if (ec) return;
    if (signal == SIGCHLD) {
      ReapDoors(server);
      StopWhenDoorsHaveEnded(server);
    } else {
      Say(std::string("stopping on ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT"));
      Stop(server);
    }
    // Sessions that have ended are dropped from the watch list.
    for (auto it = server.Sessions.begin(); it != server.Sessions.end();) {
      it = it->expired() ? server.Sessions.erase(it) : std::next(it);
    }
    WatchSignals(server);
  });
}

void NameOwnOrigins(Server& server, int port) {
  if (!server.Options.Origins.empty()) {
    server.AllowedOrigins.insert(server.Options.Origins.begin(), server.Options.Origins.end());
    return;
  }
  const std::string suffix = ":" + std::to_string(port);
  const std::string host = server.Options.Host;
  beast::error_code ec;
  const auto address = asio::ip::make_address(host, ec);
  if (!ec && address.is_unspecified()) {
    server.SameOriginOnly = true;
    Say("no --origin given: only pages served from the address a browser used may play");
    return;
  }
  const bool v6 = !ec && address.is_v6();
  server.AllowedOrigins.insert("http://" + (v6 ? "[" + host + "]" : host) + suffix);
  if (host == "localhost" || (!ec && address.is_loopback())) {
    for (const char* name : {"localhost", "127.0.0.1", "[::1]"}) {
      server.AllowedOrigins.insert("http://" + std::string(name) + suffix);
    }
  }
}

}  // namespace

int RunWebServer(const WebOptions& options, const std::string& pageDir) {
  Server server;
  server.Options = options;
  server.PageDir = pageDir;
  beast::error_code ec;
  const auto address = asio::ip::make_address(options.Host, ec);
  tcp::endpoint endpoint;
  if (!ec) {
    endpoint = tcp::endpoint(address, static_cast<unsigned short>(options.Port));
  } else {
    tcp::resolver resolver(server.Io);
    auto results = resolver.resolve(options.Host, std::to_string(options.Port), ec);
    if (ec || results.empty()) {
      Say("--listen: cannot find the address " + options.Host + ": " + ec.message());
      return 2;
    }
    endpoint = *results.begin();
  }
  server.Acceptor.open(endpoint.protocol(), ec);
  if (!ec) server.Acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) server.Acceptor.bind(endpoint, ec);
  if (!ec) server.Acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    Say("--listen " + options.Host + ":" + std::to_string(options.Port) + ": " + ec.message());
    return 2;
  }
  const int port = server.Acceptor.local_endpoint().port();
  NameOwnOrigins(server, port);
  Say("serving http://" + options.Host + ":" + std::to_string(port) + "/ (node folders in " +
      options.NodesDir + ")");
  WatchSignals(server);
  Accept(server);
  server.Io.run();
  ReapDoors(server);
  return 0;
}
