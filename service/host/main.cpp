// vendrel-creditcheck-import: the CreditCheck import service.
#include <malloc.h>

#include "service/Hostitel.h"

int main(int argc, char* argv[]) {
  // A run holds blocks of tens of MB for seconds (the answer, its pieces, the SOAP result).
  // glibc raises its mmap threshold to the size of each such block freed, after which the
  // next ones come from the heap and stay resident once freed: a fixed threshold maps every
  // block of 1 MiB or more and gives it back to the kernel when it is freed.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  return vendrel::SpustHostitele(argc, argv);
}
