<?php

/**
 * Yarl Deployment: scripts' interface to the deployment daemon and to deployment packages.
 * This file declares what the module registers; yarl_deployment_arginfo.h is generated
 * from it by scripts/gen-arginfo.sh.
 *
 * @generate-class-entries
 */

/**
 * @var int
 * @cvalue YD_ERROR_NO_ERROR
 */
const YD_ERROR_NO_ERROR = UNKNOWN;
/**
 * @var int
 * @cvalue YD_ERROR_UNKNOWN
 */
const YD_ERROR_UNKNOWN = UNKNOWN;
/**
 * @var int
 * @cvalue YD_ERROR_INVALID_PARAMETER
 */
const YD_ERROR_INVALID_PARAMETER = UNKNOWN;
/**
 * @var int
 * @cvalue YD_ERROR_SERVER_ERR
 */
const YD_ERROR_SERVER_ERR = UNKNOWN;
/**
 * @var int
 * @cvalue YD_ERROR_NETWORK_ERR
 */
const YD_ERROR_NETWORK_ERR = UNKNOWN;
/**
 * @var int
 * @cvalue YD_ERROR_TIMEOUT
 */
const YD_ERROR_TIMEOUT = UNKNOWN;
/**
 * @var int
 * @cvalue YD_ERROR_SCHEMA
 */
const YD_ERROR_SCHEMA = UNKNOWN;
/**
 * @var int
 * @cvalue YD_ERROR_FILE_ERROR
 */
const YD_ERROR_FILE_ERROR = UNKNOWN;
/**
 * @var int
 * @cvalue YD_STATUS_OFF
 */
const YD_STATUS_OFF = UNKNOWN;
/**
 * @var int
 * @cvalue YD_STATUS_ON
 */
const YD_STATUS_ON = UNKNOWN;

/** The script's handle on the deployment daemon. */
#[\AllowDynamicProperties]
class YarlDeploymentManager
{
}

/** An installed application with its versions. */
#[\AllowDynamicProperties]
class YarlDeploymentProduct
{
}

/** A deployment package file. */
#[\AllowDynamicProperties]
class YarlDeploymentPackage
{
}

/** One version of an installed application. */
#[\AllowDynamicProperties]
class YarlDeploymentApplication
{
}

/** Raised for every failure; its code is one of the YD_ERROR_* constants. */
#[\AllowDynamicProperties]
class YarlDeploymentException extends Exception
{
}
