#ifndef STK_FACTORY_H
#define STK_FACTORY_H

class stkFriction;
class stkParameters;
class stkPersistence;
class stkSpreading;

// Builds a run's spreading algorithm, with its friction and persistence models, from the algorithm
// blocks of its parameters. Static operations only, no state. Called on the run thread before any
// worker starts. Names are compared without regard to letter case; every refusal is logged.
class stkFactory {
  public:
    stkFactory() = delete;

    // The spreading algorithm owning its friction and persistence models, with the susceptibility
    // threshold (precision) and the straight-pattern avoidance of the parameters' processing
    // settings, the user preferences giving those it leaves unset (read here, once). Sets
    // success to true first, then to false on any refusal; when the models could not be built,
    // deletes whatever was built and returns nullptr. The caller owns the result and uses it only
    // when success is true.
    static stkSpreading* MakeSpreadingAlgorithm(const stkParameters& parameters, bool& success);

    // Each returns a new object owned by the caller, or nullptr for an unknown name. They only ever
    // set success to false: an option refused by a setter still returns the object.
    static stkSpreading* GetInstanceSpreadingAlgorithm(const stkParameters& parameters, bool& success);
    // The velocity limit becomes the energy cap 0.5 vmax^2 when it is above 0. The variable reach
    // angle is refused without a reach-angle raster.
    static stkFriction* GetInstanceFrictionAlgorithm(const stkParameters& parameters, bool& success);
    static stkPersistence* GetInstancePersistenceAlgorithm(const stkParameters& parameters, bool& success);
};

#endif
