// vendrel-creditcheck-import: the CreditCheck import service.
#include "service/Hostitel.h"

int main(int argc, char* argv[]) {
  return vendrel::SpustHostitele(argc, argv);
}
