#include <gtest/gtest.h>

#include <string>

#include "engine/match/ReferrerHost.h"

namespace tallowby {
namespace {

struct Case {
    const char* referrer;
    const char* host;
};

void ExpectHosts(const Case* begin, const Case* end) {
    std::string scratch = "left over from an earlier call";
    for (const Case* c = begin; c != end; ++c) {
        EXPECT_EQ(ReferrerHost(c->referrer), c->host) << c->referrer;
        EXPECT_EQ(BrowserHost(c->referrer, scratch), std::string_view(c->host)) << c->referrer;
    }
}

TEST(ReferrerHost, CutsTheHostOutOfTheAddress) {
    const Case cases[] = {
        {"http://example.com/a/b.html", "example.com"},
        {"http://example.com", "example.com"},  // no path
        {"http://Example.COM/Page", "example.com"},
        {"HTTPS://WWW.Example.org?q=1", "www.example.org"},
        {"http://example.com:8080/", "example.com"},
        {"http://user@example.com/", "example.com"},
        {"http://user:secret@example.com:81/x", "example.com"},
        {"http://a@b@example.com/", "example.com"},
        {"http://[::1]:8080/x", "[::1]"},
        {"http://[2001:DB8::1]/", "[2001:db8::1]"},
        {"http://example.com#top", "example.com"},
        {"http://example.com./", "example.com"},
        // What the default cut leaves: the closing quote and the agent text.
        {"http://news.example/item\" \"Mozilla/5.0 (X11; Linux x86_64", "news.example"},
        {"http://news.example\" ", "news.example"},
        {"http://news.example'x", "news.example"},
        {"http://news.example)", "news.example"},
        {"http://news.example\tx", "news.example"},
        {"http://", ""},
        {"example.com/x", "example.com"},  // no scheme: from the start
        {"", ""},
    };
    ExpectHosts(std::begin(cases), std::end(cases));
}

// Addresses written so that a plain reading of their text finds another
// host than the one a browser opens for them.
TEST(ReferrerHost, IsTheHostABrowserOpens) {
    const Case cases[] = {
        {"http://spam.example\\@ham.example/c", "spam.example"},
        {"http://spam.example\\d", "spam.example"},
        {"http://%73pam.example/e", "spam.example"},
        {"http://www.spam.example%2E/f", "www.spam.example"},
        {"HTTPS://%53PAM.Example%2e%2E./", "spam.example"},
        {"http://ham.example@spam.example\\@other.example/", "spam.example"},
        {"http://user%40ham.example@spam.example:8080\\x", "spam.example"},
        {"http:///spam.example/", "spam.example"},  // browsers skip more slashes
        {"https://\\/\\spam.example/", "spam.example"},
        {"HTTPS:///Spam.example/", "spam.example"},
        {"http://caf%C3%A9.example/", "caf\xC3\xA9.example"},
        // Escapes that decode to a byte no host holds open nothing: the host
        // stays as written.
        {"http://spam.example%3A80/", "spam.example%3a80"},
        {"http://spam.example%2Fx/", "spam.example%2fx"},
        {"http://spam.example%00/", "spam.example%00"},
        {"http://%FF%73pam.example/", "%ff%73pam.example"},  // not UTF-8
        {"http://sp%zzam.example/", "sp%zzam.example"},
        {"http://spam.example%2/", "spam.example%2"},
        {"http://[::1%41]/", "[::1%41]"},
        // A backslash ends the authority for the path, before any "@".
        {"http://a.example/x\\@b.example", "a.example"},
    };
    ExpectHosts(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace tallowby
