#include "OrvantaCore/Maps/MapsController.h"
