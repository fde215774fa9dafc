#include "seqfile/seqfile"
