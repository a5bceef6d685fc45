#!/usr/bin/python3
# What a process built from this tree loads, read from the dynamic symbol tables:
#   exports LIB...           each control library shows its hosts its control's interface and the
#                            four registration entry points, nothing else;
#   one-copy MODULE... -- BINARY...
#                            no program or control library holds its own copy of a platform or
#                            common module's code (a module lives in its one shared library).
import os
import re
import subprocess
import sys

# What each control library may export: its classes and namespaces (with their members, tables
# and thunks) and the free functions hosts call.
CONTROL_INTERFACES = {
    "Tindle": ["Joystick", "PropertyBag"],
    "Grulla": ["GraphicBar"],
    "Fenmora": ["FTPTransfer"],
    "Sorbeck": ["Update", "ctlWSDownloader", "AutoUpdate", "AutoUpdateFile", "HttpResponseReader",
                "HttpStatusCode", "SignedInstaller", "Ulma", "InstallerAddress",
                "parseInstallerAddress"],
    "Halvane": ["MorvanelVideoEngine", "ActiveXAbout", "IDS_Setup", "idsfalcon", "motion"],
}
REGISTRATION = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"}
LINKER_MARKERS = {"_init", "_fini", "_edata", "_end", "__bss_start"}
WRAPPERS = re.compile(r"^(non-virtual thunk to |virtual thunk to |vtable for |VTT for |"
                      r"typeinfo for |typeinfo name for |guard variable for )")
# Run-time type records of types made only of built-in types (std::function<double()> asks
# for one) belong to no module.
BUILT_IN_TYPE = re.compile(r"^typeinfo (name )?for [\sa-z_*&()\[\],]*$")
# Without optimisation the compiler keeps weak copies of Qt's and the standard library's inline
# code; they resolve to one definition in the process and are none of ours.
THIRD_PARTY_INLINE = re.compile(r"^(Q|q|std::|__gnu_cxx::)")


def defined_symbols(path, dynamic):
    args = ["nm", "--defined-only", "-C"] + (["-D"] if dynamic else []) + [path]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    symbols = []
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3:
            symbols.append((parts[1], parts[2]))
    return symbols


def sanitizer_symbol(name):
    return name.startswith(("__asan", "__odr_asan", "__ubsan", "__sanitizer", "__lsan"))


def allowed_export(kind, name, interface):
    if kind in "WVu" and THIRD_PARTY_INLINE.match(WRAPPERS.sub("", name)):
        return True
    if name in REGISTRATION or name in LINKER_MARKERS or sanitizer_symbol(name):
        return True
    if BUILT_IN_TYPE.match(name):
        return True
    bare = WRAPPERS.sub("", name)
    return any(bare == entry or bare.startswith((entry + "::", entry + "("))
               for entry in interface)


def check_exports(libraries):
    failures = []
    for path in libraries:
        library = re.sub(r"^lib|\.so.*$", "", os.path.basename(path))
        interface = CONTROL_INTERFACES.get(library)
        if interface is None:
            failures.append(f"{library}: no interface listed for this control library")
            continue
        for kind, name in defined_symbols(path, dynamic=True):
            if not allowed_export(kind, name, interface):
                failures.append(f"{library} exports {name}")
    return failures


def check_one_copy(modules, binaries):
    # The code a module defines: its strong exported symbols (inline and template code is
    # weak and may legitimately be instantiated anywhere).
    failures = []
    owner = {}
    for path in modules:
        if not os.path.basename(path).endswith(".so"):
            failures.append(f"{os.path.basename(path)} is no shared library: each user gets a copy")
            continue
        for kind, name in defined_symbols(path, dynamic=True):
            if kind in "TDBR" and not sanitizer_symbol(name) and name not in LINKER_MARKERS:
                owner[name] = os.path.basename(path)
    for path in binaries:
        copied = {}
        for kind, name in defined_symbols(path, dynamic=False):
            if kind.upper() in "TDBR" and name in owner:
                copied.setdefault(owner[name], name)
        for module, example in sorted(copied.items()):
            failures.append(f"{os.path.basename(path)} holds a copy of {module} ({example})")
    return failures


def main(argv):
    if argv[:1] == ["exports"]:
        failures = check_exports(argv[1:])
    elif argv[:1] == ["one-copy"] and "--" in argv:
        split = argv.index("--")
        failures = check_one_copy(argv[1:split], argv[split + 1:])
    else:
        print(__doc__ or "usage: CheckLinkage.py exports LIB... | one-copy MODULE... -- BINARY...")
        return 2
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
