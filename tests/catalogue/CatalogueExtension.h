#ifndef STK_CATALOGUE_EXTENSION_H
#define STK_CATALOGUE_EXTENSION_H

// Rows that the test build of the catalogue appends to its tables (tests/catalogue): a spreading
// model that only this test knows, "testfall", with one option of its own. Nothing else of the
// program is told about it; whatever finds it found it in the catalogue.

// Beyond every id and model value of the program.
#define STK_TEST_OPTION_ID static_cast<stkOptionId>(1000)
#define STK_TEST_MODEL 1000

// Its option is held in the field of Gamma's exponent: a model of the program would add a field
// of its own to the parameter set, which the catalogue's accessor then names.
#define STK_CATALOGUE_EXTRA_OPTIONS                                                                        \
    {STK_TEST_OPTION_ID, stkOptionKind::Number, "/Spreading/power", "testfall-power",                   \
     "Spreading - Testfall's power", "the power of the slopes", "Testfall's power", "", Closed(0.5, 8.0), \
     nullptr, 0, true, 0.0, nullptr, false, nullptr, nullptr,                                             \
     [](stkParameters& p) -> double& { return p.spreadingParameters.gammaExponent; }, nullptr, nullptr},

#define STK_CATALOGUE_EXTRA_MODELS                                                                      \
    {stkModelKind::Spreading, STK_TEST_MODEL, "testfall", true, {STK_TEST_OPTION_ID, kNone}, 1,       \
     "a model that only the tests know"},

#endif
