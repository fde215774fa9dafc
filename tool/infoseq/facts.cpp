/*
 * Collects one file's facts in running counters and capped lists. A Setting takes startsequence,
 * then set for each event, and settle once time moves on or the sequence ends; until then its
 * start value stays out of the range. Facts is reset before each file, and entries past MAXLISTED
 * are only counted.
 */
#include "tool/infoseq/facts.h"

void Setting::startsequence(int64_t value) {
    current = value;
    pending = true;
}

void Setting::include(int64_t value) {
    if (value == NONE)
        return;
    if (low == NONE || value < low)
        low = value;
    if (high == NONE || value > high)
        high = value;
}

void Setting::set(int64_t value, bool attime0) {
    // Events at time 0 replace one another and count no change: in a first sequence, 500000 then
    // 400000 here settles with first, low and high all 400000.
    if (pending && attime0) {
        current = value;
        return;
    }
    // The start value must enter the range before value replaces it.
    settle();
    if (value != current) {
        changes++;
        current = value;
        include(value);
    }
}

void Setting::settle() {
    if (!pending)
        return;
    pending = false;
    // A later sequence's start can widen the range, but leaves first alone and adds no change.
    if (!started) {
        started = true;
        first = current;
    }
    include(current);
}

void Facts::reset() {
    name.clear();
    size = -1;
    status = OK;
    header = false;
    format = 0;
    declared = 0;
    found = 0;
    whole = 0;
    division = 0;
    timed = false;
    ticks = 0;
    micros = 0;
    tracktimes.clear();
    moretracktimes = 0;
    tempo = Setting();
    timesig = Setting();
    keysig = Setting();
    for (ChannelFacts& c : channels)
        c = ChannelFacts();
    notes = 0;
    polyphony = 0;
    anynote = false;
    firstnote = 0;
    anyend = false;
    lastend = 0;
    tracknames.clear();
    instruments.clear();
    tracknamecount = 0;
    instrumentcount = 0;
    lyrics = texts = markers = cues = 0;
    sysex = 0;
    resets = 0;
    warnings.clear();
    morewarnings = 0;
    faults.clear();
    morefaults = 0;
    play = 0;
    noteprint = 0;
}

// The warning texts are few and fixed, with one per kind of unknown chunk: a list searched
// from its start is enough.
void Facts::addwarning(const char* text) {
    for (Warning& w : warnings) {
        if (w.text == text) {
            w.count++;
            return;
        }
    }
    if (warnings.size() < (size_t)MAXLISTED)
        warnings.push_back({text, 1});
    else
        morewarnings++;
}

void Facts::unreadable(const char* text) {
    status = UNREADABLE;
    // After a reset the list is empty, so addfault cannot return null here.
    addfault(0)->text = text;
}

Fault* Facts::findfault(int32_t track) {
    for (Fault& f : faults) {
        if (f.track == track)
            return &f;
    }
    return nullptr;
}

Fault* Facts::addfault(int32_t track) {
    if (faults.size() >= (size_t)MAXLISTED) {
        morefaults++;
        return nullptr;
    }
    // Growing the vector can move its entries, so pointers from earlier calls may dangle.
    faults.emplace_back();
    faults.back().track = track;
    return &faults.back();
}

void Facts::addname(std::vector<std::string>& list, uint64_t& count, const uint8_t* data,
                    int32_t length) {
    count++;
    if (list.size() >= (size_t)MAXLISTED)
        return;
    if (data == nullptr || length <= 0) {
        list.emplace_back();
        return;
    }
    size_t n = (size_t)length < (size_t)MAXNAME ? (size_t)length : (size_t)MAXNAME;
    list.emplace_back(reinterpret_cast<const char*>(data), n);
}
