#include "rtl/random.h"

namespace morl {

RandomGenerator RandomState;

}  // namespace morl
