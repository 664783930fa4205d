; The Windows installer: for the current person, no administrator rights, a Start-menu entry, and
; an uninstaller that keeps the farm data unless asked to remove it.
;   makensis -DVERSION=<x.y.z> -DEXE=<path of ploverly.exe> -DOUTFILE=<installer path> installer.nsi
; 64-bit like the program it installs.
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define PRODUCT "Ploverly Farm Management"
!define IDENTIFIER "org.ploverly.farm"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Ploverly"
InstallDirRegKey HKCU "Software\${IDENTIFIER}" "InstallDir"
ShowInstDetails show

!include "MUI2.nsh"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\ploverly.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "LegalCopyright" ""

Section "Ploverly" SecMain
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "/oname=ploverly.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Ploverly"
  CreateShortcut "$SMPROGRAMS\Ploverly\${PRODUCT}.lnk" "$INSTDIR\ploverly.exe"
  CreateShortcut "$SMPROGRAMS\Ploverly\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "Software\${IDENTIFIER}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ploverly.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "un.Ploverly" UnSecMain
  SectionIn RO
  SetShellVarContext current
  Delete "$INSTDIR\ploverly.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Ploverly\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\Ploverly\Uninstall ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\Ploverly"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\${IDENTIFIER}"
SectionEnd

; Off unless ticked: the farm records, their backups and exports stay for a later install.
Section /o "un.Farm records, backups and exports" UnSecData
  SetShellVarContext current
  RMDir /r "$APPDATA\${IDENTIFIER}"
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${UnSecData} "Also delete the farm records, their backups and exports in $APPDATA\${IDENTIFIER}. They cannot be recovered."
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END
