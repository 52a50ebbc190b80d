#include "site_catalogue.h"
