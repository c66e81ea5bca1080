#include "dialogs/uAbout.h"
