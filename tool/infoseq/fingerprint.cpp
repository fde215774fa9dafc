/*
 * Pairs note-ons with note-offs through one first-in, first-out list per key, and adds a hash to
 * the sum as each note ends. Notes still sounding are not in the sum, so stopall must run before
 * the sequence number changes or the sum is read.
 */
#include "tool/infoseq/fingerprint.h"

#include <cstring>

void NoteTable::reset() {
    memset(count_, 0, sizeof count_);
    free_ = NONE;
    used_ = 0;
    sounding_ = 0;
    sequence_ = 0;
    sum_ = 0;
    lastend_ = 0;
    ended_ = false;
}

void NoteTable::endoldest(int key, uint64_t now) {
    const uint16_t at = first_[key];
    const Note& n = pool_[at];
    uint64_t h = fnvnumber(FNVBASIS, sequence_, 2);
    h = fnvnumber(h, n.onset, 8);
    h = fnvnumber(h, now - n.onset, 8);
    // Channel 9, key 60 is numbered 2364, which gives back the bytes 9 and 60.
    h = fnvbyte(h, (uint8_t)(key >> 8));
    h = fnvbyte(h, (uint8_t)key);
    h = fnvbyte(h, (uint8_t)(n.what >> 8));
    h = fnvbyte(h, (uint8_t)n.what);
    sum_ += mixhash(h);
    // Times restart with each format 2 sequence, so the greatest is kept, not the latest.
    if (!ended_ || now > lastend_)
        lastend_ = now;
    ended_ = true;
    // n refers to this same place, so its next is read before the free list overwrites it.
    first_[key] = n.next;
    pool_[at].next = free_;
    free_ = at;
    count_[key]--;
    sounding_--;
}

void NoteTable::start(int channel, int key, int velocity, int program, uint64_t now) {
    const int k = channel << 8 | (key & 0xFF);
    if (count_[k] == DEPTH)
        endoldest(k, now);
    // Every key holds at most DEPTH notes, so a place is always left.
    uint16_t at = free_;
    if (at != NONE)
        free_ = pool_[at].next;
    else
        at = (uint16_t)used_++;
    pool_[at] = {now, (uint16_t)((velocity & 0xFF) << 8 | (program & 0xFF)), NONE};
    if (count_[k] == 0)
        first_[k] = at;
    else
        pool_[last_[k]].next = at;
    last_[k] = at;
    count_[k]++;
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
