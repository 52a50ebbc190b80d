#include "account_list.h"
