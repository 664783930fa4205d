#!/usr/bin/perl
# Writes the C++ source of the common-password list: the "passwords" ranked dictionary of
# Debian's libdata-password-zxcvbn-perl (the 30,000 passwords seen most often in leaks, as the
# zxcvbn strength estimator ranks them), lower-cased, without repeats, in byte order.
# Usage: common_passwords.pl <path of RankedDictionaries/Common.pm> <output .cpp>
use strict;
use warnings;

my ($module, $output) = @ARGV;
die "usage: $0 Common.pm output.cpp\n" unless defined $output;
require $module;
no warnings 'once';
my $ranked = $Data::Password::zxcvbn::RankedDictionaries::Common::ranked_dictionaries{passwords}
  or die "$module holds no passwords dictionary\n";
my %seen;
my @words = grep { !$seen{$_}++ } map { lc } keys %$ranked;
{
  use bytes;
  @words = sort @words;
}
die "only " . scalar(@words) . " passwords in $module\n" if @words < 10000;

sub literal {
  my ($text) = @_;
  use bytes;
  my $out = '"';
  for my $byte (unpack 'C*', $text) {
    my $c = chr $byte;
    if ($c eq '"' || $c eq '\\') { $out .= "\\$c" }
    elsif ($byte >= 0x20 && $byte < 0x7f && $c ne '?') { $out .= $c }
    else { $out .= sprintf '\\%03o', $byte }
  }
  return $out . '"';
}

open my $fh, '>', "$output.tmp" or die "$output.tmp: $!\n";
print $fh "// Generated at build time by data/accounts/common_passwords.pl from\n";
print $fh "// $module. Do not edit.\n";
print $fh "#include \"data/accounts/common_passwords.h\"\n\n";
print $fh "namespace data::password {\n\n";
# Plain pointers: a few hundred kilobytes of constant data the compiler takes at once (an array of
# string_view objects costs it minutes).
print $fh "const char* const kCommonPasswords[] = {\n";
print $fh "    ", literal($_), ",\n" for @words;
print $fh "};\n";
print $fh "const std::size_t kCommonPasswordCount = " . scalar(@words) . ";\n\n";
print $fh "}  // namespace data::password\n";
close $fh or die "$output.tmp: $!\n";
rename "$output.tmp", $output or die "$output: $!\n";
