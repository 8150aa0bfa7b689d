#pragma once

#include "engine/core/component.h"

namespace destruction {

// A marker for the example scenes' balls; it has no behaviour of its own.
class Ball : public engine::Component {};

}  // namespace destruction
