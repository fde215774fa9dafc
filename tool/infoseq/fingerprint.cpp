#include "tool/infoseq/fingerprint.h"

#include <cstring>

void NoteTable::reset() {
    memset(count_, 0, sizeof count_);
    sounding_ = 0;
    sequence_ = 0;
    sum_ = 0;
    lastend_ = 0;
    ended_ = false;
}

void NoteTable::endoldest(int key, uint64_t now) {
    const int n = count_[key];
    const uint64_t onset = onset_[0][key];
    const uint16_t what = what_[0][key];
    uint64_t h = fnvnumber(FNVBASIS, sequence_, 2);
    h = fnvnumber(h, onset, 8);
    h = fnvnumber(h, now - onset, 8);
    h = fnvbyte(h, (uint8_t)(key >> 8));
    h = fnvbyte(h, (uint8_t)key);
    h = fnvbyte(h, (uint8_t)(what >> 8));
    h = fnvbyte(h, (uint8_t)what);
    sum_ += mixhash(h);
    if (!ended_ || now > lastend_)
        lastend_ = now;
    ended_ = true;
    for (int d = 1; d < n; d++) {
        onset_[d - 1][key] = onset_[d][key];
        what_[d - 1][key] = what_[d][key];
    }
    count_[key] = (uint8_t)(n - 1);
    sounding_--;
}

void NoteTable::start(int channel, int key, int velocity, int program, uint64_t now) {
    const int k = channel << 8 | (key & 0xFF);
    if (count_[k] == DEPTH)
        endoldest(k, now);
    const int d = count_[k];
    onset_[d][k] = now;
    what_[d][k] = (uint16_t)((velocity & 0xFF) << 8 | (program & 0xFF));
    count_[k] = (uint8_t)(d + 1);
    sounding_++;
}

void NoteTable::stop(int channel, int key, uint64_t now) {
    const int k = channel << 8 | (key & 0xFF);
    if (count_[k] > 0)
        endoldest(k, now);
}

void NoteTable::stopall(uint64_t now) {
    for (int k = 0; k < KEYS && sounding_ > 0; k++) {
        while (count_[k] > 0)
            endoldest(k, now);
    }
}
