// forward: copies every track of a generated input into one file through SmfForwarder, in
// the direct form or, with -routed, in the routed form, so that instructions.sh can count
// what the routed form's lookup and settime() cost per event against the direct form's
// deltatime(). Both are bound (SmfBound), as the tools are. With -read it only reads the
// input, bound, with the reader's empty callbacks, and with -plainread the same unbound, so
// that the decoding's share of the copy shows; with -mergeread it reads the merged stream of
// every track, bound, with TrackMerger's empty callbacks, the merging tools' reading.
#include <cstdio>
#include <cstring>

#include "seqfile/seqfile"

using namespace seqfile;

// Each input track becomes a track of the output; the header is the output's own.
template <bool DIRECT>
class Forward : public SmfForwarder<SmfReader, DIRECT> {
public:
    using SmfForwarder<SmfReader, DIRECT>::SmfForwarder;
    int header(int, int, int division) override {
        this->getdest()->header(1, 0, division);
        return 1;
    }
};

template <bool DIRECT>
static int forward(const char* in, SmfWriter& out) {
    SmfBound<Forward<DIRECT>> reader(in);
    if (reader.getfile() == nullptr) {
        perror(in);
        return 1;
    }
    reader.setdest(&out);
    return reader.run() ? 0 : 1;
}

template <class Reader>
static int readonly(const char* in) {
    Reader reader(in);
    if (reader.getfile() == nullptr) {
        perror(in);
        return 1;
    }
    return reader.run() ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "-read") == 0)
        return readonly<SmfBound<SmfReader>>(argv[2]);
    if (argc == 3 && strcmp(argv[1], "-plainread") == 0)
        return readonly<SmfReader>(argv[2]);
    if (argc == 3 && strcmp(argv[1], "-mergeread") == 0)
        return readonly<SmfBound<TrackMerger>>(argv[2]);
    bool routed = argc == 4 && strcmp(argv[1], "-routed") == 0;
    if (argc != 3 && !routed) {
        fputs(
            "usage: forward [-routed] in.mid out.mid | -read in.mid | -plainread in.mid | "
            "-mergeread in.mid\n",
            stderr);
        return 1;
    }
    const char* in = argv[argc - 2];
    SmfWriter out(argv[argc - 1]);
    if (out.getf() == nullptr) {
        perror(argv[argc - 1]);
        return 1;
    }
    int status = routed ? forward<false>(in, out) : forward<SMFDIRECT>(in, out);
    return out.close() ? status : 1;
}
