// What a control library shows its hosts: control libraries build with every symbol hidden,
// and this marks the classes and functions hosts reach (the control itself, and the forms and
// readers of it that tests drive).
#pragma once

#define MORVANEL_CONTROL_EXPORT __attribute__((visibility("default")))
