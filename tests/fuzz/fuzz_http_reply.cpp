// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombrevale
//
// libFuzzer harness for the update check's reply reader: any bytes, fed at once or in pieces
// (the first byte picks their size), give the same outcome, within the bounds, and every
// call takes something until the reply ends or fails.
#include "update/http_reply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using vanto::HttpReplyReader;

constexpr std::size_t kMaxBody = 4096;

HttpReplyReader Read(std::string_view bytes, std::size_t piece) {
    HttpReplyReader r(kMaxBody);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        std::string_view p = bytes.substr(at, piece);
        while (!p.empty()) {
            const bool reading = r.state() == HttpReplyReader::State::Head || r.state() == HttpReplyReader::State::Body;
            const std::size_t n = r.Feed(p);
            if (n > p.size()) std::abort();
            if (n == 0) {
                if (reading) std::abort();  // a reader still reading must take something
                break;
            }
            p.remove_prefix(n);
        }
    }
    r.Close();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 17;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const HttpReplyReader whole = Read(bytes, bytes.size() + 1);
    const HttpReplyReader split = Read(bytes, piece);
    if (whole.state() != split.state() || whole.fault() != split.fault() || whole.Status() != split.Status() ||
        whole.Reason() != split.Reason())
        std::abort();
    // A failed reply's body is no body: only a whole one must be the same.
    if (whole.state() == HttpReplyReader::State::Done && whole.Body() != split.Body()) std::abort();
    if (whole.Body().size() > kMaxBody) std::abort();
    if (whole.state() != HttpReplyReader::State::Done && whole.state() != HttpReplyReader::State::Failed) std::abort();
    if (whole.state() == HttpReplyReader::State::Done && !whole.HeadComplete()) std::abort();
    return 0;
}
