; The Windows installer: OrvexProxy into Program Files\OrvexProxy, where only administrators write,
; with sing-box.exe beside the client, a Start-menu entry and an uninstaller listed among the
; installed apps. Built by scripts/windows-build (makensis -DSOURCE=<folder> -DVERSION=<x.y.z>
; -DOUTFILE=<setup.exe>). Both the installer and the uninstaller take /S for a silent run.
; A 64-bit installer for a 64-bit client: it sees the 64-bit Program Files and registry as they are.
Target amd64-unicode
!ifndef SOURCE
  !error "SOURCE must name the folder that scripts/windows-build lays out"
!endif
!ifndef VERSION
  !define VERSION "0.0.0"
!endif
!ifndef OUTFILE
  !define OUTFILE "OrvexProxy-setup.exe"
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvexProxy"

Name "OrvexProxy"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
InstallDir "$PROGRAMFILES64\OrvexProxy"
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "OrvexProxy"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "OrvexProxy installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "OrvexProxy"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext all
  SetRegView 64
  ; The folder is fixed: one that others may write (a /D= of the user's profile) would let
  ; unelevated programs change what runs as administrator.
  StrCpy $INSTDIR "$PROGRAMFILES64\OrvexProxy"
FunctionEnd

Section "OrvexProxy"
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}/*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\OrvexProxy.lnk" "$INSTDIR\OrvexProxy.exe" "" "$INSTDIR\OrvexProxy.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "OrvexProxy"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "OrvexProxy"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\OrvexProxy.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Uninstall"
  ; A block the client left would keep the machine offline with no client to lift it: the client
  ; lifts it and removes its filtering-platform provider and sublayer before its files go.
  ExecWait '"$INSTDIR\OrvexProxy.exe" --disable-kill-switch --force' $0
  DetailPrint "OrvexProxy --disable-kill-switch: exit code $0"
  Delete "$SMPROGRAMS\OrvexProxy.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; Only the fixed folder the installer made, never one a variable could point elsewhere.
  StrCmp "$INSTDIR" "$PROGRAMFILES64\OrvexProxy" 0 +2
  RMDir /r "$INSTDIR"
SectionEnd
