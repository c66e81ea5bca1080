#include "publish/uDLGPublish.h"
