/*
 * Turns MIDI note and program numbers into short text, from lookup tables where an entry exists
 * and by formatting where none does. programname() first looks at the channel, because percussion
 * has its own sparse table of kits, while gmprogramname() reads a separate table and takes no
 * channel. Names from the tables are string literals and stay valid for the whole run. Formatted
 * text sits in a static buffer inside notename() or programname(), and the next formatting call of
 * the same function overwrites it, so a caller copies what it wants to keep.
 */
#include <cstdio>

#include "seqfile/seqfile"

namespace seqfile {

// Short labels in General MIDI order; none is longer than 12 characters.
static const char* const programnames[128] = {
    "Piano",      "BritePiano", "HammerPiano", "HonkeyTonk",  "NewTines",    "DigiPiano",
    "Harpsicord", "Clav",       "Celesta",     "Glocken",     "MusicBox",    "Vibes",
    "Marimba",    "Xylophon",   "Tubular",     "Santur",      "FullOrgan",   "PercOrgan",
    "BX-3Organ",  "ChurchPipe", "Positive",    "Musette",     "Harmonica",   "Tango",
    "ClassicGtr", "A.Guitar",   "JazzGuitar",  "CleanGtr",    "MuteGuitar",  "OverDrive",
    "DistGuitar", "RockMonics", "JazzBass",    "DeepBass",    "PickBass",    "FretLess",
    "SlapBass1",  "SlapBass2",  "SynthBass1",  "SynthBass2",  "Violin",      "Viola",
    "Cello",      "ContraBass", "TremoloStr",  "Pizzicato",   "Harp",        "Timpani",
    "Marcato",    "SlowString", "AnalogPad",   "StringPad",   "Choir",       "DooVoice",
    "Voices",     "OrchHit",    "Trumpet",     "Trombone",    "Tuba",        "MutedTrumpet",
    "FrenchHorn", "Brass",      "SynBrass1",   "SynBrass2",   "SopranoSax",  "AltoSax",
    "TenorSax",   "BariSax",    "SweetOboe",   "EnglishHorn", "BasoonOboe",  "Clarinet",
    "Piccolo",    "Flute",      "Recorder",    "PanFlute",    "Bottle",      "Shakuhachi",
    "Whistle",    "Ocarina",    "SquareWave",  "SawWave",     "SynCalinope", "SynChiff",
    "Charang",    "AirChorus",  "Rezzo4ths",   "Bass&Lead",   "Fantasia",    "WarmPad",
    "PolyPad",    "GhostPad",   "BowedGlas",   "MetalPad",    "HaloPad",     "Sweep",
    "IceRain",    "SoundTrack", "Crystal",     "Atmosphere",  "Brightness",  "Goblin",
    "EchoDrop",   "StarTheme",  "Sitar",       "Banjo",       "Shamisen",    "Koto",
    "Kalimba",    "Scotland",   "Fiddle",      "Shanai",      "MetalBell",   "Agogo",
    "SteelDrums", "Woodblock",  "Taiko",       "Tom",         "SynthTom",    "RevCymbal",
    "FretNoise",  "NoiseChiff", "Seashore",    "Birds",       "Telephone",   "Helicopter",
    "Stadium!!",  "GunShot",
};

// The General MIDI 1 sound set, spelt as that standard spells it.
static const char* const gmnames[128] = {
    // 0 to 7
    "Acoustic Grand Piano",
    "Bright Acoustic Piano",
    "Electric Grand Piano",
    "Honky-tonk Piano",
    "Electric Piano 1",
    "Electric Piano 2",
    "Harpsichord",
    "Clavi",
    // 8 to 15
    "Celesta",
    "Glockenspiel",
    "Music Box",
    "Vibraphone",
    "Marimba",
    "Xylophone",
    "Tubular Bells",
    "Dulcimer",
    // 16 to 23
    "Drawbar Organ",
    "Percussive Organ",
    "Rock Organ",
    "Church Organ",
    "Reed Organ",
    "Accordion",
    "Harmonica",
    "Tango Accordion",
    // 24 to 31
    "Acoustic Guitar (nylon)",
    "Acoustic Guitar (steel)",
    "Electric Guitar (jazz)",
    "Electric Guitar (clean)",
    "Electric Guitar (muted)",
    "Overdriven Guitar",
    "Distortion Guitar",
    "Guitar harmonics",
    // 32 to 39
    "Acoustic Bass",
    "Electric Bass (finger)",
    "Electric Bass (pick)",
    "Fretless Bass",
    "Slap Bass 1",
    "Slap Bass 2",
    "Synth Bass 1",
    "Synth Bass 2",
    // 40 to 47
    "Violin",
    "Viola",
    "Cello",
    "Contrabass",
    "Tremolo Strings",
    "Pizzicato Strings",
    "Orchestral Harp",
    "Timpani",
    // 48 to 55
    "String Ensemble 1",
    "String Ensemble 2",
    "SynthStrings 1",
    "SynthStrings 2",
    "Choir Aahs",
    "Voice Oohs",
    "Synth Voice",
    "Orchestra Hit",
    // 56 to 63
    "Trumpet",
    "Trombone",
    "Tuba",
    "Muted Trumpet",
    "French Horn",
    "Brass Section",
    "SynthBrass 1",
    "SynthBrass 2",
    // 64 to 71
    "Soprano Sax",
    "Alto Sax",
    "Tenor Sax",
    "Baritone Sax",
    "Oboe",
    "English Horn",
    "Bassoon",
    "Clarinet",
    // 72 to 79
    "Piccolo",
    "Flute",
    "Recorder",
    "Pan Flute",
    "Blown Bottle",
    "Shakuhachi",
    "Whistle",
    "Ocarina",
    // 80 to 87
    "Lead 1 (square)",
    "Lead 2 (sawtooth)",
    "Lead 3 (calliope)",
    "Lead 4 (chiff)",
    "Lead 5 (charang)",
    "Lead 6 (voice)",
    "Lead 7 (fifths)",
    "Lead 8 (bass + lead)",
    // 88 to 95
    "Pad 1 (new age)",
    "Pad 2 (warm)",
    "Pad 3 (polysynth)",
    "Pad 4 (choir)",
    "Pad 5 (bowed)",
    "Pad 6 (metallic)",
    "Pad 7 (halo)",
    "Pad 8 (sweep)",
    // 96 to 103
    "FX 1 (rain)",
    "FX 2 (soundtrack)",
    "FX 3 (crystal)",
    "FX 4 (atmosphere)",
    "FX 5 (brightness)",
    "FX 6 (goblins)",
    "FX 7 (echoes)",
    "FX 8 (sci-fi)",
    // 104 to 111
    "Sitar",
    "Banjo",
    "Shamisen",
    "Koto",
    "Kalimba",
    "Bag pipe",
    "Fiddle",
    "Shanai",
    // 112 to 119
    "Tinkle Bell",
    "Agogo",
    "Steel Drums",
    "Woodblock",
    "Taiko Drum",
    "Melodic Tom",
    "Synth Drum",
    "Reverse Cymbal",
    // 120 to 127
    "Guitar Fret Noise",
    "Breath Noise",
    "Seashore",
    "Bird Tweet",
    "Telephone Ring",
    "Helicopter",
    "Applause",
    "Gunshot",
};

// Pairs a program number with its label, since the kits are too sparse for a table indexed by
// program.
struct DrumKit {
    int program;
    const char* name;
};

// The labels do not run in program order: 24 is "Dr7" and 25 is "Dr3". A label therefore cannot be
// computed from its position.
static const DrumKit drumkits[] = {
    {0, "Dr1"},  {16, "Dr2"}, {24, "Dr7"}, {25, "Dr3"},
    {32, "Dr4"}, {40, "Dr5"}, {48, "Dr8"}, {64, "Dr6"},
};

// The percussion channel, counted from 0.
static const int DRUMCHANNEL = 9;

// Two calls in one printf() argument list would both show the same text, because they return the
// same buffer.
const char* notename(int note) {
    static const char* const letters[12] = {"c",  "c#", "d",  "d#", "e",  "f",
                                            "f#", "g",  "g#", "a",  "a#", "b"};
    // "d#20" for 255 is the longest: four characters and the terminator.
    static char text[5];
    // Keeping the low eight bits as unsigned holds the letter index within 0 to 11 and the text
    // within its buffer for any int. A note of -1 becomes 255: 255 % 12 = 3 picks "d#" and 255 /
    // 12 - 1 = 20 is the octave.
    unsigned n = (unsigned)note & 0xFF;
    // The quotient becomes an int before 1 is taken off, so the lowest octave comes out as -1 and
    // does not wrap: note 0 gives "c-1", and note 60 gives 60 / 12 - 1 = 4, "c4".
    snprintf(text, sizeof text, "%s%d", letters[n % 12], (int)(n / 12) - 1);
    return text;
}

const char* programname(int program, int channel) {
    // Room for "-2147483648".
    static char number[12];
    // A percussion program without a kit skips the instrument table and falls through to the
    // number, so program 1 gives "1" here but "BritePiano" on another channel.
    if (channel == DRUMCHANNEL) {
        for (const DrumKit& kit : drumkits)
            if (kit.program == program)
                return kit.name;
    } else if (program >= 0 && program < 128) {
        return programnames[program];
    }
    // Reached for a percussion program without a kit and for a program outside 0 to 127 elsewhere,
    // so the result is never null.
    snprintf(number, sizeof number, "%d", program);
    return number;
}

const char* gmprogramname(int program) {
    // Unlike programname(), this has no numeric fallback: a program outside 0 to 127 gives null,
    // which the caller must test before printing.
    return program >= 0 && program < 128 ? gmnames[program] : nullptr;
}

}  // namespace seqfile
