// The dumpseq and undumpseq targets. dumpseq over any bytes, then undumpseq over its text:
// every input that the reader reads without a fault comes back byte for byte. undumpseq over
// any text, in either form: it refuses with the line of a fault, leaving no file, or writes a
// file that the reader reads without a fault and that dumpseq dumps whole.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/splitmodel.h"
#include "support/files.h"
#include "tool/dumpseq/dumpseq.h"
#include "tool/undumpseq/undumpseq.h"

namespace {

// The plain reader, its option bits clear: whether it reads the file to its end.
class Faults : public SmfReader {
public:
    explicit Faults(const char* name) : SmfReader(name) {}
    int errors = 0;
    std::string first;
    int error(const char* message) override {
        if (errors++ == 0)
            first = message;
        return 0;
    }
    int warning(const char*) override { return 1; }
};

bool readswhole(const std::string& path, std::string* fault = nullptr) {
    Faults r(path.c_str());
    int ok = r.getfile() != nullptr && r.run();
    if (fault != nullptr)
        *fault = r.first;
    return ok && r.errors == 0;
}

}  // namespace

void fuzzdump(const uint8_t* data, size_t size) {
    const std::string& dir = scratch();
    std::vector<uint8_t> bytes(data, data + size);
    std::string inpath = scratchinput(bytes);
    std::string text = dir + "/in.txt", back = dir + "/back.mid";
    quiet = 1;
    bool past = false;  // the text form met an event past its track's end
    for (int csv = 0; csv < 2; csv++) {
        csvform = csv;
        inputname = inpath.c_str();
        int status = rundump(nullptr, text.c_str());
        CHECK(status == 0 || status == 1, "dumpseq's exit status");
        CHECK(readfile(inpath) == bytes, "the input was changed");
        bool whole = readswhole(inpath);
        if (csv) {
            CHECK(!whole || past || status == 0, "dumpseq -csv failed on a file that reads whole");
            continue;
        }
        if (!whole) {
            CHECK(status == 1, "dumpseq succeeded on a damaged file");
            continue;
        }
        if (status != 0) {
            // The one fault of dumpseq's own: an event read past its track's end.
            std::vector<uint8_t> t = readfile(text);
            std::string s(t.begin(), t.end());
            past = s.find("\"event runs past the end of its track\"\n") != std::string::npos;
            CHECK(past, "dumpseq failed on a file that reads whole");
            continue;
        }
        csvinput = 0;
        inputname = text.c_str();
        status = runundump(nullptr, back.c_str());
        CHECK(status == 0, "undumpseq refused the text of dumpseq");
        CHECK(readfile(back) == bytes, "the text of dumpseq does not give the file back");
    }
}

void fuzzundump(const uint8_t* data, size_t size) {
    const std::string& dir = scratch();
    std::vector<uint8_t> bytes(data, data + size);
    std::string text = scratchinput(bytes);
    std::string out = dir + "/out.mid", again = dir + "/again.txt";
    quiet = 1;
    long lines = 1;
    for (uint8_t b : bytes)
        lines += b == '\n';
    for (int csv = 0; csv < 2; csv++) {
        remove(out.c_str());
        FILE* f = fopen(text.c_str(), "r");
        CHECK(f != nullptr, "the text cannot be opened");
        long faultline = 0;
        {
            SmfWriter w(out.c_str());
            w.setverbatim(1);
            TextLines in(f);
            SmfBuilder b(w, in);
            try {
                if (csv)
                    readcsv(in, b);
                else
                    readseqtext(in, b);
            } catch (const TextError& e) {
                faultline = e.line;
            }
            CHECK(w.close(), "the output was not written");
        }
        fclose(f);
        if (faultline != 0) {
            CHECK(faultline >= 1 && faultline <= lines, "a fault without its line");
            continue;
        }
        std::string fault;
        CHECK(readswhole(out, &fault), "undumpseq wrote a file with a fault: " + fault);
        csvform = 0;
        inputname = out.c_str();
        int status = rundump(nullptr, again.c_str());
        CHECK(status == 0, "dumpseq failed on a file of undumpseq");
    }
}
