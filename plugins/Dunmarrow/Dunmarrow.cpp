// The output bundle's entry: its principal class is the output plug-in.
#include "DunmarrowPlugin.h"
#include "kit/BundleFrame.h"

PRASKET_BUNDLE_PRINCIPAL_CLASS(prasket::dunmarrow::dunmarrowClass())
