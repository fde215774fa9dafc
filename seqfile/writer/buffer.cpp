#include "seqfile/seqfile"

// Placeholder until the output buffer lands.
int SmfWriter::userunningstatus = 1;

SmfWriter::SmfWriter(const char* name)
    : f_(name != nullptr ? fopen(name, "wb") : nullptr),
      curpos_(0),
      bufpos_(0),
      buflen_(0),
      filesize_(0),
      trackpos_(-1),
      trackcount_(0),
      laststatus_(-1),
      eotwritten_(0),
      pendingdelta_(0),
      division_(0),
      failed_(0) {}

SmfWriter::~SmfWriter() { close(); }

int SmfWriter::close() {
    if (f_ != nullptr)
        fclose(f_);
    f_ = nullptr;
    return 1;
}
void SmfWriter::channelprefix(int) {}
void SmfWriter::port(int) {}
void SmfWriter::seqnumber(int) {}
void SmfWriter::smpteoffset(int, int, int, int, int) {}
void SmfWriter::keysig(int, int) {}
void SmfWriter::error(const char*) {}
void SmfWriter::warning(const char*) {}
