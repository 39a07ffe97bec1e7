// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombrevale
//
// Reads one HTTP/1.1 response as its bytes arrive, holding no more of it than its bounds: a
// head of at most kHttpHeadMaxBytes in kHttpHeadMaxLines lines of kHttpLineMaxBytes each
// (interim 1xx heads and chunk trailers count in), and a body framed by Content-Length,
// chunks or the connection's close, of which more than the reader's limit is refused. The
// update check's own client feeds it; it holds no socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vanto {

inline constexpr std::size_t kHttpHeadMaxBytes = std::size_t{64} * 1024;
inline constexpr std::size_t kHttpHeadMaxLines = 100;
inline constexpr std::size_t kHttpLineMaxBytes = std::size_t{8} * 1024;

class HttpReplyReader {
public:
    enum class State {
        Head,    // status line and header lines still to come
        Body,    // the head is whole; the body is still to come
        Done,    // the whole response is read
        Failed,  // see fault()
    };
    enum class Fault {
        None,
        Malformed,   // not an HTTP/1.x response, or a framing that cannot be read
        TooLarge,    // more head or body than the bounds allow
        Incomplete,  // the connection closed before the response ended
    };

    // `max_body`: the most body bytes kept; a longer body fails the reply.
    explicit HttpReplyReader(std::size_t max_body) : max_body_(max_body) {}

    // Takes the next bytes of the connection and returns how many it took: all of them, but
    // that it stops after the final head, so that the caller can look at the head before any
    // of the body, and at the end of the response (what follows it is no part of it). Once
    // Done or Failed it takes nothing.
    std::size_t Feed(std::string_view bytes);
    // The connection closed: ends a body that runs to the close, fails anything else unfinished.
    State Close();

    State state() const { return state_; }
    Fault fault() const { return fault_; }
    // The final head (not an interim 1xx one) is whole: its status and headers are read.
    bool HeadComplete() const { return head_complete_; }
    // The final head's status, 0 before it is whole.
    int Status() const { return head_complete_ ? status_ : 0; }
    const std::string& Reason() const { return reason_; }
    // The first header of that name (compared without ASCII case), its value trimmed.
    std::optional<std::string> Header(std::string_view name) const;
    const std::string& Body() const { return body_; }

private:
    enum class Step { StatusLine, HeaderLine, LengthBody, CloseBody, ChunkSize, ChunkData, ChunkEnd, Trailer };

    State Fail(Fault fault);
    // Collects a line into `line_`; true when it is whole (its CR LF dropped). Advances `at`.
    bool TakeLine(std::string_view bytes, std::size_t& at);
    void OnStatusLine();
    void OnHeaderLine();
    void OnHeadEnd();
    void OnChunkSize();
    void AddBody(std::string_view bytes);

    std::size_t max_body_;
    State state_ = State::Head;
    Fault fault_ = Fault::None;
    Step step_ = Step::StatusLine;
    bool head_complete_ = false;
    std::string line_;
    std::size_t head_bytes_ = 0;
    std::size_t head_lines_ = 0;
    int status_ = 0;
    std::string reason_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::uint64_t remaining_ = 0;  // of the Content-Length body or of the current chunk
    std::string body_;
};

}  // namespace vanto
