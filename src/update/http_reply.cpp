// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombrevale
#include "update/http_reply.h"

#include <algorithm>

namespace vanto {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal length of at most 18 digits (no sign, no spaces inside).
std::optional<std::uint64_t> ParseLength(std::string_view s) {
    if (s.empty() || s.size() > 18) return std::nullopt;
    std::uint64_t n = 0;
    for (const char c : s) {
        if (!IsDigit(c)) return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

}  // namespace

HttpReplyReader::State HttpReplyReader::Fail(Fault fault) {
    state_ = State::Failed;
    fault_ = fault;
    line_.clear();
    return state_;
}

bool HttpReplyReader::TakeLine(std::string_view bytes, std::size_t& at) {
    const std::size_t nl = bytes.find('\n', at);
    const std::size_t end = nl == std::string_view::npos ? bytes.size() : nl;
    // One more than the bound for the CR a whole line still has here.
    if (line_.size() + (end - at) > kHttpLineMaxBytes + 1) {
        Fail(Fault::TooLarge);
        at = bytes.size();
        return false;
    }
    line_.append(bytes.substr(at, end - at));
    if (nl == std::string_view::npos) {
        at = bytes.size();
        return false;
    }
    at = nl + 1;
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    if (line_.size() > kHttpLineMaxBytes) {
        Fail(Fault::TooLarge);
        return false;
    }
    return true;
}

std::size_t HttpReplyReader::Feed(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && (state_ == State::Head || state_ == State::Body)) {
        switch (step_) {
            case Step::StatusLine:
            case Step::HeaderLine:
            case Step::Trailer: {
                const std::size_t from = at;
                const bool whole = TakeLine(bytes, at);
                if (state_ == State::Failed) return at;
                head_bytes_ += at - from;
                if (head_bytes_ > kHttpHeadMaxBytes) {
                    Fail(Fault::TooLarge);
                    return at;
                }
                if (!whole) break;
                if (step_ == Step::StatusLine) {
                    OnStatusLine();
                } else if (line_.empty()) {
                    line_.clear();
                    if (step_ != Step::HeaderLine) {
                        state_ = State::Done;
                        return at;
                    }
                    OnHeadEnd();
                    if (head_complete_) return at;
                    break;
                } else if (++head_lines_ > kHttpHeadMaxLines) {
                    Fail(Fault::TooLarge);
                    return at;
                } else if (step_ == Step::HeaderLine) {
                    OnHeaderLine();
                }  // trailers are counted, not kept
                line_.clear();
                break;
            }
            case Step::ChunkSize:
            case Step::ChunkEnd: {
                if (!TakeLine(bytes, at)) break;
                if (step_ == Step::ChunkSize) {
                    OnChunkSize();
                } else if (!line_.empty()) {
                    Fail(Fault::Malformed);
                    return at;
                } else {
                    step_ = Step::ChunkSize;
                }
                line_.clear();
                break;
            }
            case Step::LengthBody:
            case Step::ChunkData: {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size() - at));
                AddBody(bytes.substr(at, n));
                at += n;
                remaining_ -= n;
                if (state_ == State::Failed || remaining_ > 0) break;
                if (step_ == Step::LengthBody) {
                    state_ = State::Done;
                } else {
                    step_ = Step::ChunkEnd;
                }
                break;
            }
            case Step::CloseBody:
                AddBody(bytes.substr(at));
                at = bytes.size();
                break;
        }
    }
    return at;
}

HttpReplyReader::State HttpReplyReader::Close() {
    if (state_ == State::Head || state_ == State::Body) {
        if (step_ == Step::CloseBody) {
            state_ = State::Done;
        } else {
            Fail(Fault::Incomplete);
        }
    }
    return state_;
}

void HttpReplyReader::OnStatusLine() {
    // "HTTP/1.x 200 Reason", the reason optional.
    const std::string_view l = line_;
    if (l.size() < 12 || l.substr(0, 7) != "HTTP/1." || !IsDigit(l[7]) || l[8] != ' ' || !IsDigit(l[9]) ||
        !IsDigit(l[10]) || !IsDigit(l[11]) || (l.size() > 12 && l[12] != ' ')) {
        Fail(Fault::Malformed);
        return;
    }
    status_ = (l[9] - '0') * 100 + (l[10] - '0') * 10 + (l[11] - '0');
    if (status_ < 100) {
        Fail(Fault::Malformed);
        return;
    }
    reason_ = l.size() > 13 ? std::string(l.substr(13)) : std::string();
    headers_.clear();
    step_ = Step::HeaderLine;
}

void HttpReplyReader::OnHeaderLine() {
    const std::string_view l = line_;
    const std::size_t colon = l.find(':');
    // A line without a name (a folded continuation, or junk) is skipped, as browsers do.
    if (colon == std::string_view::npos || colon == 0 || l.front() == ' ' || l.front() == '\t') return;
    headers_.emplace_back(std::string(Trimmed(l.substr(0, colon))), std::string(Trimmed(l.substr(colon + 1))));
}

void HttpReplyReader::OnHeadEnd() {
    if (status_ < 200) {
        // An interim head (100 Continue and the like) is skipped; its bytes stay counted.
        // 101 switches to another protocol, which was not asked for.
        if (status_ == 101) {
            Fail(Fault::Malformed);
            return;
        }
        step_ = Step::StatusLine;
        return;
    }
    head_complete_ = true;
    state_ = State::Body;
    if (status_ == 204 || status_ == 304) {
        state_ = State::Done;
        return;
    }
    if (const auto coding = Header("Transfer-Encoding")) {
        // Chunked when it is the last coding; otherwise the body runs to the close.
        std::string_view last = *coding;
        if (const std::size_t comma = last.rfind(','); comma != std::string_view::npos) last = last.substr(comma + 1);
        step_ = SameWord(Trimmed(last), "chunked") ? Step::ChunkSize : Step::CloseBody;
        return;
    }
    std::optional<std::uint64_t> length;
    for (const auto& [name, value] : headers_) {
        if (!SameWord(name, "Content-Length")) continue;
        const auto n = ParseLength(value);
        if (!n || (length && *length != *n)) {
            Fail(Fault::Malformed);
            return;
        }
        length = n;
    }
    // A length over the bound is read up to the bound, like a body that runs to the close.
    if (!length) {
        step_ = Step::CloseBody;
    } else if (*length == 0) {
        state_ = State::Done;
    } else {
        remaining_ = *length;
        step_ = Step::LengthBody;
    }
}

void HttpReplyReader::OnChunkSize() {
    // Hexadecimal digits, then perhaps spaces and ";extensions".
    std::uint64_t n = 0;
    std::size_t digits = 0;
    for (const char c : line_) {
        const int v = IsDigit(c) ? c - '0' : (Lower(c) >= 'a' && Lower(c) <= 'f') ? Lower(c) - 'a' + 10 : -1;
        if (v < 0) break;
        if (++digits > 15) {
            Fail(Fault::Malformed);
            return;
        }
        n = n * 16 + static_cast<std::uint64_t>(v);
    }
    const std::string_view rest = Trimmed(std::string_view(line_).substr(digits));
    if (digits == 0 || (!rest.empty() && rest.front() != ';')) {
        Fail(Fault::Malformed);
        return;
    }
    if (n == 0) {
        step_ = Step::Trailer;
    } else {
        remaining_ = n;
        step_ = Step::ChunkData;
    }
}

void HttpReplyReader::AddBody(std::string_view bytes) {
    if (bytes.size() > max_body_ - body_.size()) {
        Fail(Fault::TooLarge);
        return;
    }
    body_.append(bytes);
}

std::optional<std::string> HttpReplyReader::Header(std::string_view name) const {
    for (const auto& [n, v] : headers_)
        if (SameWord(n, name)) return v;
    return std::nullopt;
}

}  // namespace vanto
