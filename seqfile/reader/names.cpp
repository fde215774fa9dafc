#include <cstdio>

#include "seqfile/seqfile"

// General MIDI order; none is longer than 12 characters.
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

struct DrumKit {
    int program;
    const char* name;
};

static const DrumKit drumkits[] = {
    {0, "Dr1"},  {16, "Dr2"}, {24, "Dr7"}, {25, "Dr3"},
    {32, "Dr4"}, {40, "Dr5"}, {48, "Dr8"}, {64, "Dr6"},
};

// The percussion channel, counted from 0.
static const int DRUMCHANNEL = 9;

const char* notename(int note) {
    static const char* const letters[12] = {"c",  "c#", "d",  "d#", "e",  "f",
                                            "f#", "g",  "g#", "a",  "a#", "b"};
    // "d#20" for 255 is the longest: four characters and the terminator.
    static char text[5];
    unsigned n = (unsigned)note & 0xFF;
    snprintf(text, sizeof text, "%s%d", letters[n % 12], (int)(n / 12) - 1);
    return text;
}

const char* programname(int program, int channel) {
    // Room for "-2147483648".
    static char number[12];
    if (channel == DRUMCHANNEL) {
        for (const DrumKit& kit : drumkits)
            if (kit.program == program)
                return kit.name;
    } else if (program >= 0 && program < 128) {
        return programnames[program];
    }
    snprintf(number, sizeof number, "%d", program);
    return number;
}
