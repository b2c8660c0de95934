#include "print_test_support.h"
