// A game source that reaches for a header meant for the tests.
#include "platform_testing.h"
