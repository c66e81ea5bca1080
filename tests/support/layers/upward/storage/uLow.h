#include "publish/core/uTags.h"
