/*
 * Checks how a parameter set becomes a spreading algorithm that carries its friction and
 * persistence models. Tests take a valid set, change the fields under study and call the factory,
 * then look at the returned object, the success flag and the logged errors. A refused parameter
 * set gives a null pointer, a cleared flag and a list of errors in a fixed order; an accepted one
 * gives an object the test must delete. Preferences come from a store shared through stkConfig, so
 * the fixture removes that store for the duration of a test and restores it afterwards.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cmath>
#include <wx/fileconf.h>
#include <wx/memconf.h>

#include "TestHelpers.h"
#include "base/stkConfig.h"
#include "models/stkFactory.h"
#include "engine/stkFriction.h"
#include "models/stkFrictionPerla.h"
#include "models/stkFrictionReachAngle.h"
#include "models/stkFrictionReachAngleVariable.h"
#include "params/stkParameters.h"
#include "models/stkPersistenceMemory.h"
#include "models/stkPersistenceWeights.h"
#include "models/stkSpreadingConefall.h"
#include "models/stkSpreadingD8.h"
#include "models/stkSpreadingDinf.h"
#include "models/stkSpreadingFairfield.h"
#include "models/stkSpreadingFreeman.h"
#include "models/stkSpreadingGamma.h"
#include "models/stkSpreadingHolmgren.h"
#include "models/stkSpreadingQuinn.h"

namespace {

// A valid set: Holmgren, reach angle, fixed weights.
stkParameters ValidParameters() {
    // Values for the gamma, Perla and memory models are filled in although none of them is
    // selected, so a test can switch to one by changing its algorithm name alone. The reach angle
    // raster path is not set here, so the variable reach angle needs one more field.
    stkParameters p;
    p.spreadingParameters.algorithm = "holmgren";
    p.spreadingParameters.holmgrenExponent = 4;
    p.spreadingParameters.holmgrenDh = 2;
    p.spreadingParameters.gammaExponent = 2;
    p.spreadingParameters.gammaThreshold = 20;
    p.frictionParameters.algorithm = "reach-angle";
    p.frictionParameters.reachAngle = 11;
    p.frictionParameters.perlaMu = 0.2;
    p.frictionParameters.perlaMd = 150;
    p.frictionParameters.maxVelocity = 0;
    p.persistenceParameters.algorithm = "weights";
    p.persistenceParameters.weightsOption = "default";
    p.persistenceParameters.memoryLength = 20;
    p.persistenceParameters.memoryOpening = 120;
    return p;
}

// Installs a store of its own for the test and puts the previous one back.
class ScopedConfig {
  public:
    explicit ScopedConfig(wxConfigBase* store) : m_previous(stkConfig::Set(store)) {}
    // Set returns the store it replaces, which here is the one the constructor installed, so
    // deleting the result frees it; for a null store the delete does nothing. Nested scopes must
    // end in reverse order, otherwise the wrong store would be deleted.
    ~ScopedConfig() { delete stkConfig::Set(m_previous); }

  private:
    wxConfigBase* m_previous;  // owned while replaced
};

// A test that needs preferences opens a second ScopedConfig in its body. That one ends with the
// body, before this fixture's own, so the stores are put back in the right order.
class Factory : public ::testing::Test {
  protected:
    // No store: every preference at its default.
    ScopedConfig m_config{nullptr};
};

}  // namespace

TEST_F(Factory, BuildsEveryAlgorithmByNameInAnyCase) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // Each one tests the dynamic type, since the factory returns only the base class. Both
        // \"fairfield\" and \"rho8\" must give the same class.
        bool (*is)(stkSpreading*);
    };
    const Case cases[] = {
        {"holmgren", [](stkSpreading* s) { return dynamic_cast<stkSpreadingHolmgren*>(s) != nullptr; }},
        {"Holmgren", [](stkSpreading* s) { return dynamic_cast<stkSpreadingHolmgren*>(s) != nullptr; }},
        {"HOLMGREN", [](stkSpreading* s) { return dynamic_cast<stkSpreadingHolmgren*>(s) != nullptr; }},
        {"d8", [](stkSpreading* s) { return dynamic_cast<stkSpreadingD8*>(s) != nullptr; }},
        {"DInf", [](stkSpreading* s) { return dynamic_cast<stkSpreadingDinf*>(s) != nullptr; }},
        {"fairfield", [](stkSpreading* s) { return dynamic_cast<stkSpreadingFairfield*>(s) != nullptr; }},
        {"rho8", [](stkSpreading* s) { return dynamic_cast<stkSpreadingFairfield*>(s) != nullptr; }},
        {"quinn", [](stkSpreading* s) { return dynamic_cast<stkSpreadingQuinn*>(s) != nullptr; }},
        {"freeman", [](stkSpreading* s) { return dynamic_cast<stkSpreadingFreeman*>(s) != nullptr; }},
        {"gamma", [](stkSpreading* s) { return dynamic_cast<stkSpreadingGamma*>(s) != nullptr; }},
        {"Conefall", [](stkSpreading* s) { return dynamic_cast<stkSpreadingConefall*>(s) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stktest::LogCapture log;
        stkParameters p = ValidParameters();
        p.spreadingParameters.algorithm = c.name;
        // Starts as false, so reading true afterwards proves that the factory set the flag and did
        // not merely leave it alone.
        bool success = false;
        stkSpreading* spreading = stkFactory::MakeSpreadingAlgorithm(p, success);
        // Has to stop the test on null: the type check would only report a wrong type, but later
        // uses need an object.
        ASSERT_NE(spreading, nullptr);
        EXPECT_TRUE(success);
        EXPECT_TRUE(c.is(spreading));
        EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
        delete spreading;
    }
}

// Selects the three models that are not in the valid set's defaults, with mixed and upper case
// names for two of them, and reads each parameter back from the built objects.
TEST_F(Factory, SetsTheParametersAndHandsTheModelsOver) {
    stkParameters p = ValidParameters();
    p.spreadingParameters.algorithm = "gamma";
    p.frictionParameters.algorithm = "Perla";
    p.persistenceParameters.algorithm = "MEMORY";
    p.persistenceParameters.memoryLength = 7;
    p.persistenceParameters.memoryOpening = 150;
    bool success = false;
    stkSpreading* spreading = stkFactory::MakeSpreadingAlgorithm(p, success);
    ASSERT_TRUE(success);

    stkSpreadingGamma* gamma = dynamic_cast<stkSpreadingGamma*>(spreading);
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(gamma->GetExponent(), 2.0);
    // The threshold is given in degrees but held as a tangent: 20 degrees becomes about 0.364. The
    // comparison is exact, so the conversion to radians must use the same arithmetic as here.
    EXPECT_EQ(gamma->GetThresholdTangent(), std::tan(20 * 3.141592653589793 / 180));
    // The friction and persistence pointers are only borrowed from the spreading algorithm. The
    // single delete at the end is the only release in this test, so neither model may be deleted
    // separately.
    stkFrictionPerla* perla = dynamic_cast<stkFrictionPerla*>(spreading->GetFriction());
    ASSERT_NE(perla, nullptr);
    EXPECT_EQ(perla->GetMu(), 0.2);
    EXPECT_EQ(perla->GetMass2dragRatio(), 150.0);
    stkPersistenceMemory* memory = dynamic_cast<stkPersistenceMemory*>(spreading->GetPersistence());
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->GetMemoryLength(), 7);
    EXPECT_EQ(memory->GetOpening(), 150.0);
    // No store is installed, so these are the built-in defaults: a threshold of 0.0003 and no
    // avoidance of straight patterns.
    EXPECT_EQ(spreading->GetSusceptibilityThreshold(), 0.0003);
    EXPECT_FALSE(spreading->GetAvoidStraightPatterns());
    delete spreading;
}

// The cap is the kinetic energy per unit of mass, v * v / 2: a limit of 20 gives 200 and a limit
// of 10 gives 50. A limit of 0 or below gives a cap of 0; for -5 the formula alone would give
// 12.5, so the sign has to be looked at before squaring.
TEST_F(Factory, VelocityLimitBecomesAnEnergyCap) {
    struct Case {
        const char* friction;
        double maxVelocity;
        double cap;
    };
    const Case cases[] = {
        {"reach-angle", 20, 200}, {"variable-reach-angle", 20, 200}, {"perla", 20, 200},
        {"reach-angle", 10, 50},  {"perla", 0, 0},                   {"reach-angle", -5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.friction) + " " + std::to_string(c.maxVelocity));
        stkParameters p = ValidParameters();
        // Needed only by the variable reach angle, which is refused without a path. The other
        // friction models are built with it set as well.
        p.reachAnglesPath = "angles.tif";
        p.frictionParameters.algorithm = c.friction;
        p.frictionParameters.maxVelocity = c.maxVelocity;
        bool success = true;
        // Called directly, without a spreading algorithm to take the model over, so the test
        // itself has to delete the result.
        stkFriction* friction = stkFactory::GetInstanceFrictionAlgorithm(p, success);
        ASSERT_NE(friction, nullptr);
        EXPECT_TRUE(success);
        EXPECT_EQ(friction->GetEnergyCap(), c.cap);
        delete friction;
    }
}

// Spreading, friction and persistence are handled in that order, and a refusal in one does not
// stop the others from being checked. A refused value logs its reason and then a line naming the
// block, an unknown algorithm name logs a single line, and one closing line reports the failure as
// a whole.
TEST_F(Factory, RefusalsAreReportedInOrderAndNothingIsKept) {
    struct Case {
        const char* name;
        void (*change)(stkParameters&);
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"holmgren out of range",
         [](stkParameters& p) {
             // Both values are out of range, 0.5 below 1 and 150 above 100, and both are reported:
             // the first refusal does not skip the second parameter of the same block.
             p.spreadingParameters.holmgrenExponent = 0.5;
             p.spreadingParameters.holmgrenDh = 150;
         },
         {"Holmgren's exponent cannot be inferior to 1.", "Wrong spreading option.",
          "Holmgren's dh cannot be superior to 100.", "Wrong spreading option.",
          "Spreading algorithm factory failed."}},
        {"every block refused",
         [](stkParameters& p) {
             // Four values are refused across the three blocks, which gives four pairs of messages
             // and the closing line, nine in all. The gamma exponent stays at its valid 2 and adds
             // nothing.
             p.spreadingParameters.algorithm = "gamma";
             p.spreadingParameters.gammaThreshold = 95;
             p.frictionParameters.algorithm = "perla";
             p.frictionParameters.perlaMu = 0;
             p.frictionParameters.perlaMd = 0;
             p.persistenceParameters.weightsOption = "none";
         },
         {"Gamma's threshold (degrees) cannot be superior to 90.", "Wrong spreading option.",
          "The friction coefficient mu cannot be inferior or equal to 0.", "Wrong friction option.",
          "The mass to drag ratio cannot be inferior or equal to 0.", "Wrong friction option.",
          "The provided persistence option (none) for the weights method is not valid.", "Wrong persistence option.",
          "Spreading algorithm factory failed."}},
        {"unknown spreading", [](stkParameters& p) { p.spreadingParameters.algorithm = "rho4"; },
         {"Wrong spreading algorithm.", "Spreading algorithm factory failed."}},
        {"unknown friction", [](stkParameters& p) { p.frictionParameters.algorithm = "voellmy"; },
         {"Wrong friction algorithm.", "Spreading algorithm factory failed."}},
        {"unknown persistence", [](stkParameters& p) { p.persistenceParameters.algorithm = "momentum"; },
         {"Wrong persistence algorithm.", "Spreading algorithm factory failed."}},
        {"memory out of range",
         [](stkParameters& p) {
             p.persistenceParameters.algorithm = "memory";
             // The valid set's opening of 120 is kept, so the length is the only value refused.
             p.persistenceParameters.memoryLength = 1;
         },
         {"The length must be superior to 1.", "Wrong persistence option.", "Spreading algorithm factory failed."}},
        {"reach angle 0", [](stkParameters& p) { p.frictionParameters.reachAngle = 0; },
         {"The reach angle cannot be inferior or equal to 0.", "Wrong friction option.",
          "Spreading algorithm factory failed."}},
        // A typo for 59 ran, spread nothing and exited as a finished study.
        {"reach angle 95", [](stkParameters& p) { p.frictionParameters.reachAngle = 95; },
         {"The reach angle must be above 0 and below 90 degrees (95 given).", "Wrong friction option.",
          "Spreading algorithm factory failed."}},
        // NaN passed every range check written as two comparisons, infinities those with one bound.
        {"numbers that are not finite",
         [](stkParameters& p) {
             // The infinite velocity limit is reported in the friction block although the reach
             // angle itself is valid, so the limit is checked on its own.
             p.spreadingParameters.holmgrenExponent = std::nan("");
             p.spreadingParameters.holmgrenDh = std::nan("");
             p.frictionParameters.maxVelocity = HUGE_VAL;
         },
         {"Holmgren's exponent is not a number.", "Wrong spreading option.", "Holmgren's dh is not a number.",
          "Wrong spreading option.", "The velocity limit is not a finite number.", "Wrong friction option.",
          "Spreading algorithm factory failed."}},
        {"gamma and perla numbers that are not finite",
         [](stkParameters& p) {
             // Perla must be selected along with gamma, since the parameters of models that are
             // not selected are not reported.
             p.spreadingParameters.algorithm = "gamma";
             p.spreadingParameters.gammaExponent = std::nan("");
             p.spreadingParameters.gammaThreshold = std::nan("");
             p.frictionParameters.algorithm = "perla";
             p.frictionParameters.perlaMu = HUGE_VAL;
             p.frictionParameters.perlaMd = HUGE_VAL;
         },
         {"Gamma's exponent is not a number.", "Wrong spreading option.",
          "Gamma's threshold (degrees) is not a number.", "Wrong spreading option.",
          "The friction coefficient mu is not a finite number.", "Wrong friction option.",
          "The mass to drag ratio is not a finite number.", "Wrong friction option.",
          "Spreading algorithm factory failed."}},
        {"memory opening not a number",
         [](stkParameters& p) {
             p.persistenceParameters.algorithm = "memory";
             // A length of 5 is accepted, so the only reason logged concerns the opening.
             p.persistenceParameters.memoryLength = 5;
             p.persistenceParameters.memoryOpening = std::nan("");
         },
         {"The opening is not a number.", "Wrong persistence option.", "Spreading algorithm factory failed."}},
        // A length of 10^8 took 3.2 GB for three source cells.
        {"memory too long",
         [](stkParameters& p) {
             p.persistenceParameters.algorithm = "memory";
             // Far above the upper bound of 1000 cells. The message for it differs from the one
             // for a length of 1, so the two bounds are told apart in the log.
             p.persistenceParameters.memoryLength = 100000000;
             p.persistenceParameters.memoryOpening = 120;
         },
         {"The memory length must be from 2 to 1000 cells (100000000 given).", "Wrong persistence option.",
          "Spreading algorithm factory failed."}},
        {"nothing known",
         [](stkParameters& p) {
             // An empty name is treated like an unknown one and does not fall back to a default
             // algorithm.
             p.spreadingParameters.algorithm = "";
             p.frictionParameters.algorithm = "";
             p.persistenceParameters.algorithm = "";
         },
         {"Wrong spreading algorithm.", "Wrong friction algorithm.", "Wrong persistence algorithm.",
          "Spreading algorithm factory failed."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stktest::LogCapture log;
        stkParameters p = ValidParameters();
        c.change(p);
        // Starts as true, so reading false afterwards proves that the factory cleared it.
        bool success = true;
        // Whatever was built before the refusal is deleted (the sanitizer build checks for leaks).
        EXPECT_EQ(stkFactory::MakeSpreadingAlgorithm(p, success), nullptr);
        EXPECT_FALSE(success);
        // Compares the whole list, so a missing, additional or reordered message fails the case.
        EXPECT_EQ(log.Texts(wxLOG_Error), c.errors) << log.Dump();
    }
}

TEST_F(Factory, VariableReachAngleWithoutRasterIsRefused) {
    stkParameters p = ValidParameters();
    p.frictionParameters.algorithm = "variable-reach-angle";
    {
        // The valid set leaves the raster path empty, which refuses the friction model while the
        // spreading and persistence choices are still fine.
        stktest::LogCapture log;
        bool success = true;
        EXPECT_EQ(stkFactory::MakeSpreadingAlgorithm(p, success), nullptr);
        EXPECT_FALSE(success);
        EXPECT_EQ(log.Texts(wxLOG_Error),
                  (std::vector<std::string>{"The variable reach angle friction needs a reach angle raster.",
                                            "Wrong friction option.", "Spreading algorithm factory failed."}));
    }
    {
        // Setting the path is enough: the test writes no raster of that name, so the factory can
        // only be checking that a path was given, not reading the file.
        p.reachAnglesPath = "reach_angles.tif";
        stktest::LogCapture log;
        bool success = false;
        stkSpreading* spreading = stkFactory::MakeSpreadingAlgorithm(p, success);
        ASSERT_NE(spreading, nullptr);
        EXPECT_TRUE(success);
        EXPECT_NE(dynamic_cast<stkFrictionReachAngleVariable*>(spreading->GetFriction()), nullptr);
        EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
        delete spreading;
    }
}

// One store serves three builds in turn: valid preferences, an out-of-range threshold, and no
// threshold entry. The blocks depend on their order, because each changes what the previous one
// left in the store.
TEST_F(Factory, PreferencesAreReadOnceWhenBuilding) {
    wxMemoryConfig* store = new wxMemoryConfig();
    ScopedConfig config(store);  // owns the store from here
    {
        // Written as text and read back as a number by the factory, so the expected threshold is
        // the double 0.001.
        store->Write("/Processing/Precision", "0.001");
        store->Write("/Processing/AvoidStraightPatterns", true);
        bool success = false;
        stkSpreading* spreading = stkFactory::MakeSpreadingAlgorithm(ValidParameters(), success);
        ASSERT_NE(spreading, nullptr);
        EXPECT_TRUE(success);
        EXPECT_EQ(spreading->GetSusceptibilityThreshold(), 0.001);
        EXPECT_TRUE(spreading->GetAvoidStraightPatterns());

        // Changing the preferences afterwards does not reach the algorithm of a running run.
        store->Write("/Processing/Precision", "0.005");
        store->Write("/Processing/AvoidStraightPatterns", false);
        // The object keeps the values it was built with, 0.001 and true, although the store now
        // holds 0.005 and false.
        EXPECT_EQ(spreading->GetSusceptibilityThreshold(), 0.001);
        EXPECT_TRUE(spreading->GetAvoidStraightPatterns());
        delete spreading;
    }
    {
        // Out of range: the threshold setter refuses it and the success flag drops, but the
        // algorithm comes back complete, without the factory's own failure message.
        store->Write("/Processing/Precision", "0.05");
        stktest::LogCapture log;
        // Starts as true to show that the refused threshold clears it. Here a false flag comes
        // with a usable object, so a caller cannot infer a null pointer from the flag and still
        // has to delete the result.
        bool success = true;
        stkSpreading* spreading = stkFactory::MakeSpreadingAlgorithm(ValidParameters(), success);
        ASSERT_NE(spreading, nullptr);
        EXPECT_FALSE(success);
        EXPECT_EQ(log.Texts(wxLOG_Error),
                  std::vector<std::string>{"The susceptibility threshold cannot be superior to 10^(-2)"});
        // The refused 0.05 leaves the default in place. The 0.001 of the first block does not
        // carry over, since this is a new object.
        EXPECT_EQ(spreading->GetSusceptibilityThreshold(), 0.0003);
        EXPECT_NE(spreading->GetFriction(), nullptr);
        EXPECT_NE(spreading->GetPersistence(), nullptr);
        delete spreading;
    }
    {
        // With the entry gone the default applies again and the flag no longer matters to the
        // check; the threshold is back at 0.0003 without any value being stored.
        store->DeleteEntry("/Processing/Precision");
        bool success = false;
        stkSpreading* spreading = stkFactory::MakeSpreadingAlgorithm(ValidParameters(), success);
        ASSERT_NE(spreading, nullptr);
        EXPECT_EQ(spreading->GetSusceptibilityThreshold(), 0.0003);
        delete spreading;
    }
}
