@echo off
rem Builds OMBRIQ Keyvora on Windows and puts the program with its resources in one folder.
rem
rem   BUILD_OMBRIQ_WINDOWS.bat            build, install into dist\OMBRIQ Keyvora
rem   BUILD_OMBRIQ_WINDOWS.bat tests      also build and run the tests
rem
rem Needs: Visual Studio 2022 (or its Build Tools) with "Desktop development with C++", which
rem brings the compiler, CMake and Ninja; and vcpkg, found through VCPKG_ROOT (the Visual Studio
rem developer prompt sets it) or in a folder named vcpkg beside this file. vcpkg reads vcpkg.json
rem (manifest mode) and builds Qt, SQLite, libzip, utf8proc, nlohmann-json and
rem libsodium the first time, which takes a while; later runs reuse them.
setlocal EnableExtensions
set "SRC=%~dp0"
set "SRC=%SRC:~0,-1%"
set "BUILD=%SRC%\build\windows"
set "DIST=%SRC%\dist\OMBRIQ Keyvora"
set "TRIPLET=x64-windows"
set "WITH_TESTS=OFF"
set "FEATURES="
if /i "%~1"=="tests" (
    set "WITH_TESTS=ON"
    set "FEATURES=-DVCPKG_MANIFEST_FEATURES=tests"
)

rem The compiler: use the current environment, else find Visual Studio with vswhere.
where cl.exe >nul 2>nul
if errorlevel 1 (
    set "VSWHERE=%ProgramFiles(x86)%\Microsoft Visual Studio\Installer\vswhere.exe"
    if not exist "%ProgramFiles(x86)%\Microsoft Visual Studio\Installer\vswhere.exe" goto no_vs
    for /f "usebackq delims=" %%i in (`"%ProgramFiles(x86)%\Microsoft Visual Studio\Installer\vswhere.exe" -latest -products * -requires Microsoft.VisualStudio.Component.VC.Tools.x86.x64 -property installationPath`) do set "VSDIR=%%i"
)
where cl.exe >nul 2>nul
if errorlevel 1 (
    if not defined VSDIR goto no_vs
    call "%VSDIR%\VC\Auxiliary\Build\vcvars64.bat" >nul || goto no_vs
)

if not defined VCPKG_ROOT if exist "%SRC%\vcpkg\scripts\buildsystems\vcpkg.cmake" set "VCPKG_ROOT=%SRC%\vcpkg"
if not defined VCPKG_ROOT goto no_vcpkg
if not exist "%VCPKG_ROOT%\scripts\buildsystems\vcpkg.cmake" goto no_vcpkg

echo == Configuring (vcpkg installs the libraries on the first run)
cmake -S "%SRC%" -B "%BUILD%" -G Ninja -DCMAKE_BUILD_TYPE=Release ^
    "-DCMAKE_TOOLCHAIN_FILE=%VCPKG_ROOT%\scripts\buildsystems\vcpkg.cmake" ^
    -DVCPKG_TARGET_TRIPLET=%TRIPLET% %FEATURES% ^
    -DX_VCPKG_APPLOCAL_DEPS_INSTALL=ON ^
    "-DPKG_CONFIG_EXECUTABLE=%BUILD%\vcpkg_installed\%TRIPLET%\tools\pkgconf\pkgconf.exe" ^
    -DKEYVORA_BUILD_TESTS=%WITH_TESTS% -DKEYVORA_BUILD_BENCHMARKS=OFF
if errorlevel 1 goto failed

echo == Building
cmake --build "%BUILD%"
if errorlevel 1 goto failed

if "%WITH_TESTS%"=="ON" (
    echo == Testing
    ctest --test-dir "%BUILD%" --output-on-failure
    if errorlevel 1 goto failed
)

echo == Installing into "%DIST%"
if exist "%DIST%" rmdir /s /q "%DIST%"
cmake --install "%BUILD%" --prefix "%DIST%"
if errorlevel 1 goto failed

rem Qt's plugins (platform, image formats, styles, multimedia) beside the program.
set "WINDEPLOYQT=%BUILD%\vcpkg_installed\%TRIPLET%\tools\Qt6\bin\windeployqt.exe"
if not exist "%WINDEPLOYQT%" (
    echo windeployqt was not found at "%WINDEPLOYQT%".
    goto failed
)
"%WINDEPLOYQT%" --release --no-translations --no-compiler-runtime --no-system-d3d-compiler "%DIST%\keyvora.exe"
if errorlevel 1 goto failed

echo.
echo Done: "%DIST%\keyvora.exe"
echo Set the Examination Mode password with: "%DIST%\keyvora-admin.exe"
exit /b 0

:no_vs
echo Visual Studio 2022 with "Desktop development with C++" was not found.
echo Install it (or the Build Tools for Visual Studio 2022), or run this file from a
echo "x64 Native Tools Command Prompt for VS 2022".
exit /b 1

:no_vcpkg
echo vcpkg was not found. Set VCPKG_ROOT to a vcpkg folder (the Visual Studio developer prompt
echo sets it when vcpkg is installed with Visual Studio), or clone vcpkg into "%SRC%\vcpkg" and
echo run its bootstrap-vcpkg.bat once.
exit /b 1

:failed
echo.
echo Build failed; see the messages above.
exit /b 1
