// Stand-in for the parameters record while its source is not in the tree: the constructor only
// (the fields keep their in-class defaults), so that the factory can be tested.

#include "stkParameters.h"

stkParameters::stkParameters() {}
