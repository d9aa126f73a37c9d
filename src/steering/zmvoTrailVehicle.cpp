/*
 * Defines the defaulted virtual destructor out of line, in one place.
 */
#include "steering/zmvoTrailVehicle.h"

zmvoTrailVehicle::~zmvoTrailVehicle() = default;
