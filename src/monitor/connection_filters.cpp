// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombrevale
#include "monitor/connection_filters.h"

#include <cstring>

namespace vanto {

bool IsLocalAddress(const std::string& address_text) {
    return address_text == "127.0.0.1" || address_text == "0.0.0.0" || address_text == "::1" || address_text == "::";
}

bool IsSystemProcess(const TConnection& c) { return c.pid == 0 || c.pid == 4; }

namespace {

// IsLocalAddress of the remote address's text, read from its bytes: every row of every
// refresh passes here, and the texts are canonical, so "127.0.0.1" is only ever that field.
bool RemoteIsLocal(const TConnection& c) {
    if (c.family == platform::kFamilyIPv6) {
        for (std::size_t i = 0; i + 1 < c.remote_addr6.size(); ++i)
            if (c.remote_addr6[i] != 0) return false;
        return c.remote_addr6.back() <= 1;  // "::" or "::1"
    }
    static const std::uint32_t kLoopback = [] {
        const unsigned char b[4] = {127, 0, 0, 1};
        std::uint32_t v;
        std::memcpy(&v, b, 4);
        return v;
    }();
    return c.remote_addr == 0 || c.remote_addr == kLoopback;
}

}  // namespace

bool IsShown(const TConnection& c, bool show_system, bool show_local) {
    return (show_system || !IsSystemProcess(c)) && (show_local || !RemoteIsLocal(c));
}

}  // namespace vanto
