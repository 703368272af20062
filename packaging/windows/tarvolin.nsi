; tarvolin.nsi: the Windows installer. Shows what it installs and the licences, installs the
; program with its two data files and the licences into one folder, adds a Start-menu shortcut
; that starts it there, and registers its uninstaller.
; makensis -INPUTCHARSET UTF8 -DVERSION=X.Y.Z -DSTAGE=folder-of-the-four-files -DICON=tarvolin.ico
;   -DLICENCE=LICENSE.txt -DOUTFILE=setup.exe
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "x64.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvolin"

Name "Tarvolin ${VERSION}"
BrandingText "Tarvolin ${VERSION}, Farbcode-Rechner für Widerstände"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tarvolin"
RequestExecutionLevel admin
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1031 "ProductName" "Tarvolin"
VIAddVersionKey /LANG=1031 "FileDescription" "Installationsprogramm für Tarvolin ${VERSION}"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "MIT-Lizenz"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEPAGE_TEXT "Dieser Assistent installiert Tarvolin ${VERSION}, einen Farbcode-Rechner \
  für Widerstände: Sie stellen die Farbringe eines gezeichneten Widerstands ein und lesen seinen \
  Wert und seine Toleranz ab.$\r$\n$\r$\nKlicken Sie auf Weiter, um fortzufahren."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Tarvolin"
  SetShellVarContext all
  ; The program reads its data files from its working folder: the shortcut's folder is the
  ; install folder, which is the output path when the shortcut is made.
  SetOutPath "$INSTDIR"
  File "${STAGE}/tarvolin.exe"
  File "${STAGE}/fonts.dat"
  File "${STAGE}/hilf.bmp"
  File "${STAGE}/LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Tarvolin.lnk" "$INSTDIR\tarvolin.exe" "" "$INSTDIR\tarvolin.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tarvolin"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tarvolin developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tarvolin.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Tarvolin.lnk"
  Delete "$INSTDIR\tarvolin.exe"
  Delete "$INSTDIR\fonts.dat"
  Delete "$INSTDIR\hilf.bmp"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
