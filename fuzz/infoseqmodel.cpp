// The infoseq target: one file's report in both forms over any bytes, read from the file and
// again with the whole input in memory. Each run must give the same report; the JSON form
// is one line of valid JSON whose status agrees with the facts, and the facts agree with
// each other.
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/splitmodel.h"
#include "tool/infoseq/infoseq.h"

namespace {

// A check of JSON text as RFC 8259 writes its grammar, with the text in UTF-8 and no
// control character inside a string; where names the first place that breaks it.
class JsonCheck {
public:
    // Keeps only a reference, so the text must outlive the check. A temporary passed to the
    // constructor lasts to the end of the full expression, which covers a valid() call chained
    // onto it.
    explicit JsonCheck(const std::string& text) : s_(text) {}

    // Accepts exactly one value with white space around it. where is written on success too, with
    // an empty reason, so it means something only when the result is false.
    bool valid(std::string& where) {
        space();
        bool ok = value(0);
        space();
        // Testing ok first keeps the reason of an earlier failure from being replaced by this one.
        if (ok && at_ != s_.size())
            ok = fail("text after the value");
        where = why_ + " at byte " + std::to_string(at_);
        return ok;
    }

private:
    const std::string& s_;
    // The one cursor all the methods share: each moves it past what it accepts, so the next one
    // starts at the following byte.
    size_t at_ = 0;
    std::string why_;

    // Always returns false, so a caller can record the reason and give up in one return statement.
    bool fail(const char* why) {
        why_ = why;
        return false;
    }
    // The cast keeps bytes from 0x80 up at 128 to 255, so that none is mistaken for the -1 that
    // marks the end of the text.
    int peek() const { return at_ < s_.size() ? (uint8_t)s_[at_] : -1; }
    void space() {
        while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')
            at_++;
    }
    bool literal(const char* word) {
        for (const char* p = word; *p != 0; p++, at_++) {
            if (peek() != *p)
                return fail("a broken literal");
        }
        return true;
    }
    bool digits() {
        size_t start = at_;
        while (peek() >= '0' && peek() <= '9')
            at_++;
        return at_ > start || fail("no digit");
    }
    bool number() {
        if (peek() == '-')
            at_++;
        // A leading zero stands alone: in 01 the number ends after the 0, and the caller then
        // refuses the 1 as text after the value or as a missing comma.
        if (peek() == '0')
            at_++;
        else if (!digits())
            return false;
        if (peek() == '.') {
            at_++;
            if (!digits())
                return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            at_++;
            if (peek() == '+' || peek() == '-')
                at_++;
            if (!digits())
                return false;
        }
        return true;
    }
    // One UTF-8 sequence, at most four bytes, of the shortest form and no surrogate.
    bool character() {
        const int c = peek();
        // 0xC0 and 0xC1 could only start overlong forms and 0xF5 and up only code points past
        // U+10FFFF, so they get length 0 like a stray continuation byte.
        int n = c < 0x80                 ? 1
                : c >= 0xC2 && c <= 0xDF ? 2
                : c >= 0xE0 && c <= 0xEF ? 3
                : c >= 0xF0 && c <= 0xF4 ? 4
                                         : 0;
        if (n == 0)
            return fail("a byte that starts no UTF-8 sequence");
        // The shift leaves the payload bits of the first byte. For E2 82 AC, n is 3 and the mask
        // 0x0F gives 2; the next two bytes make it 0x82 and then 0x20AC.
        uint32_t cp = n == 1 ? c : (uint32_t)c & (0x7F >> n);
        at_++;
        for (int k = 1; k < n; k++, at_++) {
            // The end of the text fails here as well, since -1 & 0xC0 is 0xC0.
            if ((peek() & 0xC0) != 0x80)
                return fail("a UTF-8 sequence cut short");
            cp = cp << 6 | ((uint32_t)peek() & 0x3F);
        }
        // The smallest code point that needs n bytes, indexed by n. E0 80 80 decodes to 0, below
        // 0x800, and is refused as overlong.
        static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return fail("an overlong sequence, a surrogate or a code point past U+10FFFF");
        return true;
    }
    bool string() {
        at_++;  // the opening quote
        for (;;) {
            const int c = peek();
            if (c < 0)
                return fail("a string without its end");
            if (c == '"') {
                at_++;
                return true;
            }
            if (c < 0x20)
                return fail("a control character in a string");
            if (c != '\\') {
                if (!character())
                    return false;
                continue;
            }
            at_++;
            const int e = peek();
            at_++;
            if (e == 'u') {
                for (int k = 0; k < 4; k++, at_++) {
                    if (!isxdigit(peek()))
                        return fail("a \\u escape without four hex digits");
                }
            } else if (e < 0 || std::string("\"\\/bfnrt").find((char)e) == std::string::npos) {
                return fail("an unknown escape");
            }
        }
    }
    // Items between open and close, each a value or, in an object, a string, a colon and a
    // value.
    bool items(int depth, char close, bool object) {
        at_++;
        space();
        // An empty list is accepted only here, before the loop. After a comma another item must
        // follow, so [1,] fails in value() and an object's trailing comma fails for want of a
        // name.
        if (peek() == close) {
            at_++;
            return true;
        }
        for (;;) {
            if (object) {
                if (peek() != '"')
                    return fail("a member without a name");
                if (!string())
                    return false;
                space();
                if (peek() != ':')
                    return fail("a name without a colon");
                at_++;
                space();
            }
            if (!value(depth + 1))
                return false;
            space();
            if (peek() == close) {
                at_++;
                return true;
            }
            if (peek() != ',')
                return fail("no comma between two items");
            at_++;
            space();
        }
    }
    bool value(int depth) {
        // Bounds the recursion between value() and items(), so that deep nesting ends in a finding
        // and not in an exhausted stack. The outermost value has depth 0.
        if (depth > 64)
            return fail("nesting too deep");
        switch (peek()) {
            case '{':
                return items(depth, '}', true);
            case '[':
                return items(depth, ']', false);
            case '"':
                return string();
            case 't':
                return literal("true");
            case 'f':
                return literal("false");
            case 'n':
                return literal("null");
            default:
                return (peek() == '-' || (peek() >= '0' && peek() <= '9')) ? number()
                                                                           : fail("no value");
        }
    }
};

// Both forms of the report of one run, with the facts they came from.
struct Reports {
    std::string json, text;
    Facts::Status status;
};

Reports inspect(const std::string& path, uint8_t load) {
    // One workspace serves every call, so what the caller compares later is copied into Reports
    // before the next run uses it again.
    static std::unique_ptr<Workspace> space(new Workspace);
    inspectfile(path.c_str(), nullptr, *space, load);
    Reports r;
    writejson(space->facts, r.json);
    writetext(space->facts, r.text);
    r.status = space->facts.status;
    const Facts& f = space->facts;
    // The sum over the channels is taken in 64 bits and must equal the total that the facts hold
    // separately.
    uint64_t notes = 0;
    for (const ChannelFacts& c : f.channels)
        notes += c.notes;
    CHECK(notes == f.notes, "the notes of the channels are not the notes");
    CHECK(f.channels[9].notes <= f.notes, "more drums than notes");
    CHECK((uint64_t)f.polyphony <= f.notes, "more notes at once than notes");
    CHECK(f.whole <= f.found, "more tracks whole than found");
    // These two checks go one way each: OK requires no faults and as many tracks found as
    // declared, and DAMAGED requires at least one fault. An unreadable file is held to neither.
    CHECK(f.status != Facts::OK || (f.faults.empty() && f.found == (uint32_t)f.declared),
          "a file read whole with a fault or a missing track");
    CHECK(f.status != Facts::DAMAGED || !f.faults.empty(), "a damaged file without a fault");
    // The two times are compared only when the file has a first note, a last end and the timed
    // flag; otherwise the check passes.
    CHECK(!f.anynote || !f.anyend || !f.timed || f.firstnote <= f.lastend,
          "the first note starts after the last ends");
    return r;
}

}  // namespace

void fuzzinfoseq(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    std::string inpath = scratchinput(bytes);
    Reports fromfile = inspect(inpath, 0);
    Reports loaded = inspect(inpath, 1);
    // The statuses need no comparison of their own, because the JSON text carries the status and
    // is compared whole.
    CHECK(fromfile.json == loaded.json,
          "another report from memory:\n " + fromfile.json + " " + loaded.json);
    CHECK(fromfile.text == loaded.text, "another text report from memory");

    const std::string& json = fromfile.json;
    // The first newline must also be the last byte. The test for an empty string comes first
    // because back() needs at least one character.
    CHECK(!json.empty() && json.back() == '\n' && json.find('\n') == json.size() - 1,
          "the JSON report is not one line: " + json);
    std::string where;
    // The newline is cut off before the check. CHECK builds its message only after the condition
    // has failed, so where is already filled in by then.
    CHECK(JsonCheck(json.substr(0, json.size() - 1)).valid(where),
          "invalid JSON, " + where + ": " + json);
    // Indexed by the value of Facts::Status, so the order must follow that enum, and a new status
    // needs its entry here or the lookup runs past the array.
    static const char* const STATUS[3] = {"ok", "damaged", "unreadable"};
    // The match includes the comma, the spacing and the quotes, so a change to how writejson lays
    // out its members must be made here too.
    CHECK(json.find(std::string(", \"status\": \"") + STATUS[fromfile.status] + "\"") !=
              std::string::npos,
          "the JSON report has another status");
    const std::string& text = fromfile.text;
    CHECK(!text.empty() && text.back() == '\n', "the text report does not end its line");
}
