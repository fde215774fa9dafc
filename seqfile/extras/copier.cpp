#include "seqfile/seqfile"

namespace seqfile {

// The forwarders are SmfForwarder's, in the header; the copier's table lives here.

SmfCopier::SmfCopier(const char* name, FILE* f, uint8_t load)
    : SmfForwarder<SmfReader>(name, f, load) {}

SmfCopier::~SmfCopier() {}

}  // namespace seqfile
