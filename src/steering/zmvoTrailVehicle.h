// The layer of the vehicle chain that makes vehicles deletable through a base pointer.
#pragma once

#include "steering/zmvoVehicleInterface.h"

class zmvoTrailVehicle : public zmvoVehicleInterface
{
  public:
    virtual ~zmvoTrailVehicle();
};
