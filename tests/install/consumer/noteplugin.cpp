// noteplugin: the installed library inside a shared object, as a plugin would hold it. A
// static library that is not position-independent does not link into it.
#include <seqfile/seqfile>

namespace {

class NoteCounter : public seqfile::SmfReader {
public:
    explicit NoteCounter(const char* name) : SmfReader(name) {}

    long notes = 0;

    int noteon(int /*channel*/, int /*note*/, int /*velocity*/) override {
        notes++;
        return 1;
    }
};

}  // namespace

// The notes of the file, or -1 when it cannot be opened or holds a fault.
extern "C" long pluginnotes(const char* name) {
    NoteCounter counter(name);
    if (counter.getfile() == nullptr || !counter.run())
        return -1;
    return counter.notes;
}
