//===- MessageFilter.cpp - The language server's input, checked first -----===//

#include "MessageFilter.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/LSP/Logging.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include <pthread.h>
#include <unistd.h>

using namespace llvm;

std::string varn::lsp::checkMessage(StringRef json) {
  unsigned depth = 0;
  bool inString = false, escaped = false;
  for (char c : json) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    switch (c) {
    case '"':
      inString = true;
      break;
    case '[':
    case '{':
      if (++depth > maxMessageDepth)
        return ("arrays and objects nest deeper than " +
                Twine(maxMessageDepth) + " levels")
            .str();
      break;
    case ']':
    case '}':
      if (depth)
        --depth;
      break;
    }
  }
  if (!json.ltrim().starts_with("{"))
    return "a message must be a JSON object";
  return "";
}

namespace {
/// Reads messages from `in` as the transport would and writes those that
/// pass the check to `out`, framed again.
class MessageFilter {
public:
  MessageFilter(std::FILE *in, std::FILE *out, bool delimited)
      : in(in), out(out), delimited(delimited) {}

  /// Until `in` ends or `out` is closed.
  void run() {
    std::string json;
    while (delimited ? readDelimited(json) : readStandard(json))
      if (!pass(json))
        return;
  }

private:
  /// A line with its line end; false at the end of the input.
  bool readLine(SmallString<128> &line) {
    line.clear();
    for (int c; (c = getc_unlocked(in)) != EOF;) {
      line.push_back(c);
      if (c == '\n')
        return true;
    }
    return !line.empty();
  }

  /// message ::= (header "\r\n")* "\r\n" body, the body's size given by a
  /// header "Content-Length: N". A header block without a size from 1 to
  /// 1 GiB is skipped, as the transport skips it.
  bool readStandard(std::string &json) {
    while (true) {
      unsigned long long size = 0;
      SmallString<128> line;
      while (true) {
        if (!readLine(line))
          return false;
        StringRef header = line;
        if (header.consume_front("Content-Length: "))
          getAsUnsignedInteger(header.trim(), 0, size);
        else if (header.trim().empty())
          break;
      }
      if (size == 0 || size > 1 << 30)
        continue;
      json.resize(size);
      return std::fread(json.data(), 1, size, in) == size;
    }
  }

  /// message ::= line* ("// -----" line-end | end), without the lines that
  /// start with "//".
  bool readDelimited(std::string &json) {
    json.clear();
    SmallString<128> line;
    bool any = false;
    while (readLine(line)) {
      any = true;
      StringRef trimmed = StringRef(line).trim();
      if (trimmed == "// -----")
        return true;
      if (!trimmed.starts_with("//"))
        json += line;
    }
    return any;
  }

  /// Writes `json` on unless the check drops it; false once `out` fails.
  bool pass(const std::string &json) {
    if (StringRef(json).trim().empty())
      return true;
    std::string problem = varn::lsp::checkMessage(json);
    if (!problem.empty()) {
      llvm::lsp::Logger::error(
          "JSON parse error: {0}; message of {1} bytes dropped", problem,
          json.size());
      return true;
    }
    if (!delimited)
      std::fprintf(out, "Content-Length: %zu\r\n\r\n", json.size());
    std::fwrite(json.data(), 1, json.size(), out);
    if (delimited)
      std::fputs("\n// -----\n", out);
    return std::fflush(out) == 0;
  }

  std::FILE *in, *out;
  bool delimited;
};

struct FilterThread {
  std::FILE *in, *out;
  bool delimited;
};
} // namespace

static void *runFilter(void *arg) {
  std::unique_ptr<FilterThread> thread(static_cast<FilterThread *>(arg));
  // Writing to the pipe after the server has stopped reading then fails
  // instead of ending the process.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  MessageFilter(thread->in, thread->out, thread->delimited).run();
  // The transport sees the end of the input.
  std::fclose(thread->out);
  std::fclose(thread->in);
  return nullptr;
}

bool varn::lsp::filterStandardInput(bool delimited) {
  int fds[2];
  if (::pipe(fds) != 0)
    return false;
  int input = ::dup(STDIN_FILENO);
  std::FILE *in = input < 0 ? nullptr : ::fdopen(input, "rb");
  std::FILE *out = ::fdopen(fds[1], "wb");
  auto fail = [&] {
    in ? std::fclose(in) : input < 0 ? 0 : ::close(input);
    out ? std::fclose(out) : ::close(fds[1]);
    ::close(fds[0]);
    return false;
  };
  if (!in || !out || ::dup2(fds[0], STDIN_FILENO) < 0)
    return fail();
  pthread_t thread;
  auto *state = new FilterThread{in, out, delimited};
  if (pthread_create(&thread, nullptr, runFilter, state) != 0) {
    delete state;
    ::dup2(input, STDIN_FILENO);
    return fail();
  }
  pthread_detach(thread);
  ::close(fds[0]);
  return true;
}
