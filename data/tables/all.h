#pragma once
// Every table declaration of the data library.
#include "data/tables/passthrough.h"
#include "data/tables/local.h"
#include "data/tables/dulvan.h"
#include "data/tables/tov.h"
#include "data/tables/calbet.h"
#include "data/tables/lumo.h"
#include "data/tables/private.h"
