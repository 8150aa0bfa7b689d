#include "destruction/register_destruction_components.h"

namespace destruction {

void register_destruction_components(engine::Registry& /*registry*/) {}

}  // namespace destruction
