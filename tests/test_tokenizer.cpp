/*
 * Tests the tokenizer's reading of words, numbers, expected words and keyword lists. Each fixture
 * test installs a hook that records the fatal message instead of ending the process, so a failure
 * can be checked as text alongside the cursor's failed flag. TearDown removes the hook again. Only
 * the last test runs without the hook and sees the process end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "math/tokenizer.h"

namespace {

std::vector<std::string> tokens(const char* text)
{
    std::vector<std::string> out;
    tok_cursor c{text, false};
    char buf[TOK_SIZE];
    while (tok_next(&c, buf)) out.push_back(buf);
    // Once tok_next reports no more tokens, it has left the buffer empty.
    EXPECT_STREQ(buf, "");
    return out;
}

std::string last_fatal;
void record_fatal(const char* message) { last_fatal = message; }

class Tokenizer : public ::testing::Test {
protected:
    void SetUp() override
    {
        last_fatal.clear();
        tok_set_fatal_hook(record_fatal);
    }
    void TearDown() override { tok_set_fatal_hook(nullptr); }
};

} // namespace

TEST_F(Tokenizer, Tokens)
{
    using v = std::vector<std::string>;
    EXPECT_EQ(tokens(""), v{});
    EXPECT_EQ(tokens(" \t\r\n\v\f "), v{});
    EXPECT_EQ(tokens("x=1"), (v{"x", "=", "1"}));
    EXPECT_EQ(tokens("key{"), (v{"key", "{"}));
    EXPECT_EQ(tokens("{a}"), (v{"{", "a", "}"}));
    EXPECT_EQ(tokens("\"a b\""), (v{"\"", "a", "b", "\""}));
    EXPECT_EQ(tokens("[<x>](y)"), (v{"[", "<", "x", ">", "]", "(", "y", ")"}));
    EXPECT_EQ(tokens("caf\xe9 2,5"), (v{"caf\xe9", "2,5"}));
    std::string longword(300, 'w');
    // A 300-character word comes back cut to 255 characters, and its remainder is dropped rather
    // than returned as a second token.
    auto t = tokens((longword + " next").c_str());
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0], std::string(255, 'w'));
    EXPECT_EQ(t[1], "next");
}

TEST_F(Tokenizer, Numbers)
{
    struct {
        const char* text;
        int32_t value;
        bool fatal;
    } ints[] = {{"007", 7, false}, {"-12", -12, false}, {"-", 0, false}, {"+-3", 0, false}, {"12-4", 12, false},
                {"1.0", 0, true}, {"x", 0, true}, {"", 0, true}, {"4294967297", 1, false}};
    // 4294967297 is 2^32 + 1 and reads as 1, and "12-4" stops at the minus sign, giving 12.
    for (auto& c : ints) {
        last_fatal.clear();
        tok_cursor cur{c.text, false};
        EXPECT_EQ(tok_int(&cur), c.value) << c.text;
        EXPECT_EQ(!last_fatal.empty(), c.fatal) << c.text;
    }
    tok_cursor point{"1.0", false};
    EXPECT_EQ(tok_int(&point), 0);
    EXPECT_EQ(last_fatal, "Parse error: Malformed integer.\n");

    struct {
        const char* text;
        float value;
        bool fatal;
    } floats[] = {{"3", 3.0f, false}, {"-0,25", -0.25f, false}, {"1e2", 100.0f, false}, {"2.5abc", 2.5f, false},
                  {"abc", 0, true}, {"", 0, true}};
    for (auto& c : floats) {
        last_fatal.clear();
        tok_cursor cur{c.text, false};
        EXPECT_EQ(tok_float(&cur), c.value) << c.text;
        EXPECT_EQ(!last_fatal.empty(), c.fatal) << c.text;
        EXPECT_EQ(cur.failed, c.fatal);
    }
    tok_cursor end{"", false};
    tok_float(&end);
    EXPECT_EQ(last_fatal, "Parse error: Unexpected end of file.\n");
}

TEST_F(Tokenizer, ExpectAndKeywords)
{
    tok_cursor c{"WIDTH", false};
    tok_expect(&c, "width");
    EXPECT_EQ(last_fatal, "");
    tok_expect(&c, "{");
    EXPECT_EQ(last_fatal, "Parse error: Expected '{', but found ''.\n");

    const char* list = "width height zoom anim";
    // Matching ignores case and needs the whole word. The result is the word's 1-based position,
    // or 0 when nothing matches or the word is null.
    EXPECT_EQ(tok_keyword("ANIM", list), 4);
    EXPECT_EQ(tok_keyword("wid", list), 0);
    EXPECT_EQ(tok_keyword(nullptr, list), 0);
    EXPECT_EQ(tok_keyword("a", "a b a"), 3);  // the last match wins
}

TEST(TokenizerFatal, EndsTheProcessWithStatusMinusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static tok_cursor c;
    c = tok_cursor{"1.5", false};
    // The death test runs without the fixture's hook, so the fatal path exits. A status of -1
    // shows as 255 in the low eight bits.
    EXPECT_EXIT(tok_int(&c),
        ::testing::ExitedWithCode(255), "Parse error: Malformed integer\\.");
}
