// The limit of a split: the bytes of each MTrk chunk of an input written to a file of its own
// with no look at what they hold, read in large blocks. seqfile_bench times it in-process and
// the rawsplit program as a whole process.
#ifndef SEQFILE_BENCH_RAWCOPY_H
#define SEQFILE_BENCH_RAWCOPY_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Large block reads, and counts of bytes copied to a stream or into a buffer.
class RawCopy {
public:
    explicit RawCopy(FILE* in) : in_(in), block_(1 << 20) {}

    // Copies count bytes to out, or into head when out is null.
    bool take(size_t count, FILE* out, uint8_t* head) {
        while (count > 0) {
            if (at_ == have_) {
                have_ = fread(block_.data(), 1, block_.size(), in_);
                at_ = 0;
                if (have_ == 0)
                    return false;
            }
            size_t n = std::min(count, have_ - at_);
            if (out != nullptr) {
                fwrite(block_.data() + at_, 1, n, out);
            } else {
                memcpy(head, block_.data() + at_, n);
                head += n;
            }
            at_ += n;
            count -= n;
        }
        return true;
    }

private:
    FILE* in_;
    std::vector<uint8_t> block_;
    size_t have_ = 0, at_ = 0;
};

// Each MTrk chunk of path, its head and its bytes, into prefix1.mid, prefix2.mid, ...: the
// number of chunks copied, 0 when the input or an output could not be opened.
inline int copychunks(const std::string& path, const std::string& prefix) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return 0;
    RawCopy copy(f);
    uint8_t head[14];
    int track = 0;
    bool ok = copy.take(14, nullptr, head);
    while (ok && copy.take(8, nullptr, head)) {
        uint32_t len =
            (uint32_t)head[4] << 24 | (uint32_t)head[5] << 16 | (uint32_t)head[6] << 8 | head[7];
        std::string name = prefix + std::to_string(++track) + ".mid";
        FILE* out = fopen(name.c_str(), "wb");
        if (out == nullptr) {
            fclose(f);
            return 0;
        }
        fwrite(head, 1, 8, out);
        ok = copy.take(len, out, nullptr);
        fclose(out);
    }
    fclose(f);
    return track;
}

#endif
