#include "records.h"

namespace tagsnp {

void insert(IndexList& list, int number) { list.push_back(number); }

}  // namespace tagsnp
